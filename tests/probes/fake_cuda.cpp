// The test's libcuda.so.1: the four entry points the stream's NVENC encoder calls, recorded, each failing
// when asked; the loader's other required entry points exist and refuse, recorded too, so that a call of
// one shows.
#include <ffnvcodec/dynlink_cuda.h>

#include "tests/probes/fake_nvidia_record.h"

namespace {
// The driver's codes for no device, a wrong device, no memory and a call not supported (the loader's header
// names only a few).
constexpr CUresult kNoDevice      = static_cast<CUresult>(100);
constexpr CUresult kInvalidDevice = static_cast<CUresult>(101);
constexpr CUresult kOutOfMemory   = static_cast<CUresult>(2);
constexpr CUresult kNotSupported  = static_cast<CUresult>(801);
// A made-up address that is handed out and compared but never dereferenced, so no memory has to
// stand behind it.
CUctx_st* const    kContext       = reinterpret_cast<CUctx_st*>(0xC0C0);
}  // namespace

extern "C" {

// The call is recorded before the failure is decided, so a step that is made to fail still leaves
// its line in the record. The other entry points keep the same order.
__attribute__((visibility("default"))) CUresult cuInit(unsigned int flags) {
    fake_nvidia::record("cuInit flags=%u", flags);
    return fake_nvidia::fails("cuInit") ? kNoDevice : CUDA_SUCCESS;
}
// The handle given back is 3 and not the ordinal, so a caller that passes its ordinal on where the
// handle belongs shows up as device=0 instead of device=3 in the cuCtxCreate_v2 line. The handle
// is written even when the call is made to fail.
__attribute__((visibility("default"))) CUresult cuDeviceGet(CUdevice* device, int ordinal) {
    fake_nvidia::record("cuDeviceGet ordinal=%d", ordinal);
    *device = 3;
    return fake_nvidia::fails("cuDeviceGet") ? kInvalidDevice : CUDA_SUCCESS;
}
__attribute__((visibility("default"))) CUresult cuCtxCreate_v2(CUcontext* context, unsigned int flags,
                                                               CUdevice device) {
    fake_nvidia::record("cuCtxCreate_v2 flags=%u device=%d", flags, device);
    // On failure the caller's context variable is left as it was, unlike the device handle above.
    if (fake_nvidia::fails("cuCtxCreate_v2")) {
        return kOutOfMemory;
    }
    *context = kContext;
    return CUDA_SUCCESS;
}
// Succeeds for whatever context it is given; a wrong one shows only as ours=0 in the record.
__attribute__((visibility("default"))) CUresult cuCtxDestroy_v2(CUcontext context) {
    fake_nvidia::record("cuCtxDestroy_v2 ours=%d", context == kContext ? 1 : 0);
    return CUDA_SUCCESS;
}

// Defines one exported function that ignores its arguments and returns kNotSupported. #name turns
// the macro's argument into text, so a call of cuMemcpy is recorded as "cuMemcpy refused". The
// functions stand inside extern "C", which keeps their exported names unmangled for a lookup by
// name.
#define REFUSED(name)                                        \
    __attribute__((visibility("default"))) CUresult name() { \
        fake_nvidia::record("%s refused", #name);            \
        return kNotSupported;                                \
    }
// Each name is the exported symbol itself, so a suffix such as _v2 is part of it and has to stay.
REFUSED(cuDeviceGetCount)
REFUSED(cuDeviceGetAttribute)
REFUSED(cuDeviceGetName)
REFUSED(cuDeviceComputeCapability)
REFUSED(cuCtxSetLimit)
REFUSED(cuCtxPushCurrent_v2)
REFUSED(cuCtxPopCurrent_v2)
REFUSED(cuMemAlloc_v2)
REFUSED(cuMemAllocPitch_v2)
REFUSED(cuMemAllocManaged)
REFUSED(cuMemsetD8Async)
REFUSED(cuMemFree_v2)
REFUSED(cuMemcpy)
REFUSED(cuMemcpyAsync)
REFUSED(cuMemcpy2D_v2)
REFUSED(cuMemcpy2DAsync_v2)
REFUSED(cuMemcpyHtoD_v2)
REFUSED(cuMemcpyHtoDAsync_v2)
REFUSED(cuMemcpyDtoH_v2)
REFUSED(cuMemcpyDtoHAsync_v2)
REFUSED(cuMemcpyDtoD_v2)
REFUSED(cuMemcpyDtoDAsync_v2)
REFUSED(cuGetErrorName)
REFUSED(cuGetErrorString)
REFUSED(cuCtxGetDevice)
REFUSED(cuDevicePrimaryCtxRetain)
REFUSED(cuDevicePrimaryCtxRelease)
REFUSED(cuDevicePrimaryCtxSetFlags)
REFUSED(cuDevicePrimaryCtxGetState)
REFUSED(cuDevicePrimaryCtxReset)
REFUSED(cuStreamCreate)
REFUSED(cuStreamQuery)
REFUSED(cuStreamSynchronize)
REFUSED(cuStreamDestroy_v2)
REFUSED(cuStreamAddCallback)
REFUSED(cuEventCreate)
REFUSED(cuEventDestroy_v2)
REFUSED(cuEventSynchronize)
REFUSED(cuEventQuery)
REFUSED(cuEventRecord)
REFUSED(cuLaunchKernel)
REFUSED(cuLinkCreate)
REFUSED(cuLinkAddData)
REFUSED(cuLinkComplete)
REFUSED(cuLinkDestroy)
REFUSED(cuModuleLoadData)
REFUSED(cuModuleUnload)
REFUSED(cuModuleGetFunction)
REFUSED(cuModuleGetGlobal)
REFUSED(cuTexObjectCreate)
REFUSED(cuTexObjectDestroy)
REFUSED(cuGLGetDevices_v2)
REFUSED(cuGraphicsGLRegisterImage)
REFUSED(cuGraphicsUnregisterResource)
REFUSED(cuGraphicsMapResources)
REFUSED(cuGraphicsUnmapResources)
REFUSED(cuGraphicsSubResourceGetMappedArray)
REFUSED(cuGraphicsResourceGetMappedPointer_v2)
REFUSED(cuArray3DCreate_v2)
REFUSED(cuArrayDestroy)
}
