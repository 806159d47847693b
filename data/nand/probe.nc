(Sample tool probe, run by probe key 0 with the probing kind in #1502. The)
(machine builder replaces it with the probing cycle of the machine; here Z)
(only moves down 1 mm and back.)
G91 G1 Z-1 F300
G0 Z1
G90
