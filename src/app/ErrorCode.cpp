#include "app/ErrorCode.h"
