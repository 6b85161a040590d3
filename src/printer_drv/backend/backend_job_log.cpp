// The backend's own copy of the driver's job log and status channel (the library's sources are compiled in its
// batches, not on their own).
#include "printer_drv/fxc_job_log.cpp"
#include "printer_drv/fxc_status_channel.cpp"
