#include "Tests/Support/WebRequest/FakeWebRequest.h"
