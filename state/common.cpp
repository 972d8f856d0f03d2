/*
 * Holds one record, built on the first call and shared by every later one.
 */
#include "state/common.h"

namespace veyrol {

LocationRecord& locationRecord() {
  static LocationRecord record;
  return record;
}

}  // namespace veyrol
