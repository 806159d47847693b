%
(The arcs of arcs_planes on a machine whose axes differ in pulses per mm:)
(every plane then cuts its arcs into chords, and each axis counts its own)
(pulses, so an axis mixed up with another ends in the wrong place.)
G90 G17 G1 X0 Y0 Z-10 F2400
G2 X10 Y0 I5 J0
G3 X20 Y0 I5
G18 G2 X30 Z-10 I5 K0
G3 X40 Z-10 I5
G19 G1 Y0
G2 Y10 Z-10 J5 K0
G3 Y20 Z-10 J5
G17
G1 X12.345 Y-6.789 Z-3.21
