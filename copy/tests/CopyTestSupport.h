// The copy tests take their shared pieces from the jobs' test support.
#pragma once

#include "tests/support/JobTestSupport.h"
