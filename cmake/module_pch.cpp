// The object the modules' and fakes' shared precompiled header is built with
// (cnc_module_pch in cmake/modules.cmake); it holds no code of its own.
