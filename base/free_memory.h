#pragma once
// Hands the pages of freed memory back to the system. After a large transient load (the parse
// of a big data.json at start-up) the allocator keeps the freed pages for later use, so the app
// would go on holding the load's peak; this gives back what it can.

namespace veyrol {

void returnFreedMemory() noexcept;

}  // namespace veyrol
