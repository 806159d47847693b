(Go to the work zero of all axes: Z first, then X and Y.)
G90 G0 Z0
G0 X0 Y0
