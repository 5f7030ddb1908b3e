/*
 * Passes the tracking start to the attribution adapter, creating it when needed.
 */
#include "sdk/analytics/VantuTrackingSDK.h"

#include "sdk/analytics/VantuAttributionTracking.h"

void VantuTrackingSDK::Init() { VantuAttributionTracking::Instance().Init(); }
