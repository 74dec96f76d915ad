# wx::base (wxBase only) and wx::gui (core, html, adv) as imported interface targets,
# taken from wx-config so the two sets of flags never mix.
# A Windows build takes the toolkit built for it, never the system's own.
if(CMAKE_CROSSCOMPILING)
  if(NOT LOADER_WX_PREFIX)
    message(FATAL_ERROR "Set LOADER_WX_PREFIX to the output of scripts/build-wx-mingw.sh")
  endif()
  find_program(WX_CONFIG NAMES wx-config PATHS ${LOADER_WX_PREFIX}/bin NO_DEFAULT_PATH REQUIRED)
else()
  find_program(WX_CONFIG NAMES wx-config REQUIRED)
endif()

function(wx_make_target name libs)
  execute_process(COMMAND ${WX_CONFIG} --unicode=yes --version=3.2 --cxxflags ${libs}
                  OUTPUT_VARIABLE cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc1)
  execute_process(COMMAND ${WX_CONFIG} --unicode=yes --version=3.2 --libs ${libs}
                  OUTPUT_VARIABLE ldflags OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc2)
  if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "wx-config found no wxWidgets 3.2 (${libs}); run scripts/install-deps.sh")
  endif()
  separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
  separate_arguments(ldflags UNIX_COMMAND "${ldflags}")
  set(defs)
  set(incs)
  set(opts)
  foreach(f IN LISTS cxxflags)
    if(f STREQUAL "-DwxUSE_GUI=0")
      # Only for targets without windows: loader_gui and whatever links it whole set
      # LOADER_WX_GUI, or the wxBase flag would reach them through loader_base.
      list(APPEND defs "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:LOADER_WX_GUI>>>:wxUSE_GUI=0>")
    elseif(f MATCHES "^-D(.*)")
      list(APPEND defs ${CMAKE_MATCH_1})
    elseif(f MATCHES "^-I(.*)")
      list(APPEND incs ${CMAKE_MATCH_1})
    else()
      list(APPEND opts ${f})
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_compile_definitions(${name} INTERFACE ${defs})
  target_include_directories(${name} SYSTEM INTERFACE ${incs})
  target_compile_options(${name} INTERFACE ${opts})
  target_link_libraries(${name} INTERFACE ${ldflags})
endfunction()

wx_make_target(wx::base base)
wx_make_target(wx::gui "std,html,adv")

# The resource compiler's flags for the toolkit's own resources (wx/msw/wx.rc): its include
# folder and the definitions that pick the manifest.
if(WIN32)
  execute_process(COMMAND ${WX_CONFIG} --rescomp OUTPUT_VARIABLE rescomp
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(rescomp UNIX_COMMAND "${rescomp}")
  list(POP_FRONT rescomp)  # the compiler itself
  set(LOADER_WX_RC_FLAGS ${rescomp})
endif()
