%
(G92 sets the coordinate system at the current position without moving;)
(G52 shifts the active system locally, absolutely, until G52 X0 Y0.)
G90 G54 G1 X10 Y10 F3000
G92 X0 Y0
G1 X5 Y5
#50 = #800
#51 = #801
G54 X5 Y5
G52 X10 Y5
G1 X1 Y1
#52 = #835
G52 X0 Y0
G1 X1 Y2
