%
(Tool length offsets: G43 adds H's length on the axis normal to the plane,)
(G44 subtracts it, G49 cancels; in G18 the normal axis is Y.)
G90 G17 G49 G1 X0 Y0 Z0 F3000
G43 H1 Z0
X5
G43 H2 Z0
X10
G44 H1 Z0
X15
G49 Z0
X20
G18 G43 H1 Y0
X25
G49 Y0
G17 G43 H2 Z-20
