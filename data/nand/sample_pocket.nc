%
(Sample: a 40 x 30 mm pocket with 5 mm corner radii, 2 mm deep, cut with a)
(6 mm end mill in two passes of 1 mm. Each pass clears the floor in zigzag)
(lines, then finishes the wall with cutter compensation G41: the contour)
(runs counter-clockwise, so the cutter stays inside, on the left of the)
(path, and the corners are G3 arcs of radius 5, cut at radius 2.)
(Work zero: the pocket's centre, top face Z0. D1 holds the cutter radius,)
(3 mm: parameter 420.)
G90 G17 G21 G40 G49 G54
G0 Z5
G0 X-16.5 Y-11
M3 S8000
M8
(pass 1: Z-1)
G1 Z-1 F300
G1 X16.5 F1800
Y-7
X-16.5
Y-3
X16.5
Y1
X-16.5
Y5
X16.5
Y9
X-16.5
Y11
X16.5
G0 Z1
G0 X0 Y-5
G1 Z-1 F300
G41 D1 G1 X0 Y-15 F1200
X15
G3 X20 Y-10 R5
G1 Y10
G3 X15 Y15 R5
G1 X-15
G3 X-20 Y10 R5
G1 Y-10
G3 X-15 Y-15 R5
G1 X0
G40 G1 X0 Y-5
G0 Z1
(pass 2: Z-2)
G0 X-16.5 Y-11
G1 Z-2 F300
G1 X16.5 F1800
Y-7
X-16.5
Y-3
X16.5
Y1
X-16.5
Y5
X16.5
Y9
X-16.5
Y11
X16.5
G0 Z1
G0 X0 Y-5
G1 Z-2 F300
G41 D1 G1 X0 Y-15 F1200
X15
G3 X20 Y-10 R5
G1 Y10
G3 X15 Y15 R5
G1 X-15
G3 X-20 Y10 R5
G1 Y-10
G3 X-15 Y-15 R5
G1 X0
G40 G1 X0 Y-5
G0 Z5
M9
M5
G0 X0 Y0
M30
