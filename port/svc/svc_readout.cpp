/*
 * Holds one source for the whole process, copied whole both in and out.
 */
#include "port/svc/svc_readout.h"

namespace {

ReadoutSource source;

}  // namespace

void set_readout_source(const ReadoutSource& given) {
    source = given;
}

void readout_test_source(ReadoutSource* out) {
    *out = source;
}
