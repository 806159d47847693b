(Sample homing of axis Y, run by the homing keys and softkeys. The machine)
(builder replaces it with the reference run of the machine; here the axis)
(only moves to work position 0.)
G90 G0 Y0
