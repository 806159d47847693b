(Spindle orientation from the production screen: M19, O10019 of)
(slib_mcodes.nc.)
M19
