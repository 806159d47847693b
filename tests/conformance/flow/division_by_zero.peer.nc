(rs274 needs brackets around an assignment's expression)
G21 G17 G90 G54
#1 = 0
#2 = [10 / #1]
G0 X#2
M30
