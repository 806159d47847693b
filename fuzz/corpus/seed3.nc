(comment) G2 X10 Y0 I5 J0 ; tail
/* block */ G65 P9001 X1 Y2 R5
M98 P100 L2
%
