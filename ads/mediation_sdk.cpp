/*
 * Turns mediation error codes into the names written to the log.
 */
#include "ads/mediation_sdk.h"

namespace tesserae {

std::string_view MediationErrorCodeName(MediationErrorCode code) {
  switch (code) {
    case MediationErrorCode::Unknown:
      return "Unknown";
    case MediationErrorCode::NoFill:
      return "NoFill";
    case MediationErrorCode::NetworkError:
      return "NetworkError";
    case MediationErrorCode::Timeout:
      return "Timeout";
    case MediationErrorCode::NotReady:
      return "NotReady";
    case MediationErrorCode::AlreadyShowing:
      return "AlreadyShowing";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown";
}

}  // namespace tesserae
