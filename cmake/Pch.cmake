# Precompiled headers: the Qt, standard-library and GoogleTest headers that
# nearly every file includes are parsed once per target, not once per file.
# Project headers stay out, so a change to one rebuilds only its includers.
# On by default for clang only: clang loads its compact precompiled header
# lazily (a sanitizer build's file compiles in 60 % of the time), while gcc
# maps its 100+ MB image whole, and on our build machines the page faults
# cost what the parsing saved (same CPU time over a folder of sources).
# -DWAVEGEN_PCH=OFF builds without them (say, to find a missing include).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(_wavegen_pch_default ON)
else()
  set(_wavegen_pch_default OFF)
endif()
option(WAVEGEN_PCH "Precompile the common system headers" ${_wavegen_pch_default})

set(WAVEGEN_PCH_STD
  <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <map> <memory> <mutex> <string> <thread> <vector>)
set(WAVEGEN_PCH_QT_CORE
  <QByteArray> <QCoreApplication> <QDebug> <QDir> <QFile> <QFileInfo> <QObject>
  <QString> <QStringList> <QTimer> <QVector>)
set(WAVEGEN_PCH_QT_GUI
  <QColor> <QFont> <QFontMetrics> <QImage> <QPainter> <QPixmap>
  <QDialog> <QLabel> <QWidget>)
set(WAVEGEN_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# ccache keys a precompiled header by its content only when clang leaves the
# time stamp out of it (tools/build.sh sets ccache's matching sloppiness).
function(_wavegen_pch_ccache target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Xclang -fno-pch-timestamp>)
  endif()
endfunction()

# wavegen_pch(<target> CORE|GUI|TEST): the target's own precompiled header
# with the standard headers and the Qt (and GoogleTest) headers of its kind.
function(wavegen_pch target kind)
  if(NOT WAVEGEN_PCH)
    return()
  endif()
  set(headers ${WAVEGEN_PCH_STD} ${WAVEGEN_PCH_QT_CORE})
  if(kind STREQUAL "GUI" OR kind STREQUAL "TEST")
    list(APPEND headers ${WAVEGEN_PCH_QT_GUI})
  endif()
  if(kind STREQUAL "TEST")
    list(APPEND headers ${WAVEGEN_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  _wavegen_pch_ccache(${target})
endfunction()

# wavegen_pch_reuse(<target> <from>): the precompiled header of <from>, whose
# compile definitions and options the target must share (a header built with
# other macros is refused by clang and ignored by gcc).
function(wavegen_pch_reuse target from)
  if(NOT WAVEGEN_PCH)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${from})
  _wavegen_pch_ccache(${target})
endfunction()
