# Sourced by the bench scripts whose native peers use FFTW: installs Debian's libfftw3-dev when
# its header is missing (says so and goes on when that fails).
if [ ! -e /usr/include/fftw3.h ]; then
  apt-get install -y -q libfftw3-dev >/dev/null 2>&1 || { apt-get update -q >/dev/null && apt-get install -y -q libfftw3-dev >/dev/null; } ||
    echo "libfftw3-dev could not be installed: no FFTW peer"
fi
