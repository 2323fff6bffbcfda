cmake_minimum_required(VERSION 3.25)
# Fails when a Windows program imports a DLL that Windows does not ship (a
# compiler runtime such as libstdc++-6.dll or libwinpthread-1.dll, SDL, ...).
# cmake -P, with -DOBJDUMP= (the cross objdump) and -DPROGRAMS= (a list).
set(system_dlls
    advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll dbghelp.dll dwmapi.dll gdi32.dll imm32.dll
    kernel32.dll msvcrt.dll ole32.dll oleaut32.dll opengl32.dll shell32.dll shlwapi.dll user32.dll
    uxtheme.dll version.dll windowscodecs.dll winmm.dll ws2_32.dll xinput1_4.dll xinput9_1_0.dll
    xaudio2_8.dll xaudio2_9.dll)
set(failed FALSE)
foreach(program ${PROGRAMS})
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "${OBJDUMP} cannot read ${program}")
    set(failed TRUE)
    continue()
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
  set(names)
  foreach(line ${lines})
    string(REPLACE "DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" name)
    list(APPEND names ${name})
    if(NOT name IN_LIST system_dlls)
      message(SEND_ERROR "${program} imports ${name}, which Windows does not ship")
      set(failed TRUE)
    endif()
  endforeach()
  if(NOT names)
    message(SEND_ERROR "no imports found in ${program}")
    set(failed TRUE)
  endif()
  list(JOIN names " " shown)
  message(STATUS "${program}: ${shown}")
endforeach()
if(failed)
  message(FATAL_ERROR "a Windows program needs a DLL that Windows does not ship")
endif()
