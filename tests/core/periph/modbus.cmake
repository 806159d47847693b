# Modbus link layer, slave and master. The slave and master tests run the
# stack's threads over a pty pair at the sandbox's dev/ttySP1.
set(CNC_MODBUS_MODULES periph_modbus_link periph_modbus_sem periph_modbus_app periph_modbus_slave periph_modbus_master
    periph_serial machine_machine_state platform_pty_ports platform_paths platform_threads platform_clock)
set(CNC_MODBUS_FAKES fake_param_table fake_control_loop fake_kit_keys)

cnc_test(NAME modbus_link_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/modbus_link_test.cpp
  MODULES ${CNC_MODBUS_MODULES}
  FAKES ${CNC_MODBUS_FAKES}
  LABELS threaded)

cnc_test(NAME modbus_slave_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/modbus_slave_test.cpp
  MODULES ${CNC_MODBUS_MODULES}
  FAKES ${CNC_MODBUS_FAKES}
  LABELS threaded)

cnc_test(NAME modbus_master_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/modbus_master_test.cpp
  MODULES ${CNC_MODBUS_MODULES}
  FAKES ${CNC_MODBUS_FAKES}
  LABELS threaded)
