%
(Cutter radius compensation: G41 left of the path, G42 right, G40 off;)
(D1 has radius 2. A 20 mm square with G41, run counter-clockwise: the tool)
(stays outside. The next square, 40 mm to the right, with G42 and an arc)
(corner: the tool stays inside, and the arc is cut at radius 8.)
G90 G17 G40 G1 X-10 Y-10 F3000
G41 D1 X0 Y0
Y20
X20
Y0
X0
G40 X-10 Y-10
G0 X30 Y-10
G42 D1 G1 X40 Y0
Y20
X50
G2 X60 Y10 I0 J-10
G1 Y0
X40
G40 X30 Y-10
