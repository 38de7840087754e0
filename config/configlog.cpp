/*
 * Defines the logging category that configuration code writes its messages under.
 */
#include "configlog.h"

Q_LOGGING_CATEGORY(lcConfig, "tavik.config")
