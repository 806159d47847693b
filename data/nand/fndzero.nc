(Sample homing of all axes, run by the homing keys and softkeys. The)
(machine builder replaces it with the reference run of the machine; here Z)
(moves up to work position 0 first, then X and Y.)
G90 G0 Z0
G0 X0 Y0
