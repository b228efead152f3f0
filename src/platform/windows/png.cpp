// Indexed PNG files through the Windows Imaging Component, which every Windows has: no PNG
// library to ship.
#include "platform/host/png.h"
#include "platform/host/files.h"
#include "platform/windows/text.h"

#include <wincodec.h>
#include <windows.h>

namespace png_file {

namespace {

// Created once by ready() and then reused by every write_indexed call; nothing shown ever releases
// it.
IWICImagingFactory *factory;

// Releases a COM object, if there is one, when the function that holds it returns.
template <typename T> struct Held {
    T *object = nullptr;
    ~Held() {
        if (object != nullptr) {
            object->Release();
        }
    }
    // Lets COM creation calls write the new pointer straight into object. Use it only while object
    // is null, because an earlier pointer would be overwritten without Release.
    T **operator&() {
        return &object;
    }
    T *operator->() const {
        return object;
    }
};

bool ready() {
    if (factory != nullptr) {
        return true;
    }
    // RPC_E_CHANGED_MODE means COM is already initialised on this thread in another apartment
    // model, and that still allows creating the factory.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(started) && started != RPC_E_CHANGED_MODE) {
        return false;
    }
    // If creation fails, factory stays null, so the next call tries again.
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&factory)));
}

} // namespace

bool write_indexed(const char *path, int width, int height, const uint8_t *pixels,
                   const uint8_t *palette_rgb, int colours) {
    // As long as the file layer's paths: the programs declare themselves aware of paths
    // past MAX_PATH.
    wchar_t wide[host_files::path_max];
    if (!ready() || !windows_text::to_wide(path, wide, host_files::path_max)) {
        return false;
    }
    Held<IWICStream> stream;
    Held<IWICBitmapEncoder> encoder;
    Held<IWICBitmapFrameEncode> frame;
    Held<IWICPalette> palette;
    // colours must be at most 256. Each entry becomes opaque 0xAARRGGBB; for example, RGB
    // 255,128,0 becomes 0xFFFF8000.
    WICColor colors[256];
    for (int i = 0; i < colours; ++i) {
        colors[i] = 0xFF000000u | static_cast<WICColor>(palette_rgb[3 * i]) << 16 |
                    static_cast<WICColor>(palette_rgb[3 * i + 1]) << 8 | palette_rgb[3 * i + 2];
    }
    // SetPixelFormat may replace this with the nearest format it supports, so the check after it
    // rejects any format other than 8-bit indexed.
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppIndexed;
    // One byte per pixel, so a row is width bytes; 320x200 needs a 64000-byte buffer.
    const UINT stride = static_cast<UINT>(width);
    // The chain stops at the first failure, and each Held releases whatever it got. Order matters:
    // the frame is initialised before its size and format, the palette is set before the pixels,
    // and the frame commits before the encoder.
    const bool written =
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromFilename(wide, GENERIC_WRITE)) &&
        SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream.object, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) &&
        SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
        SUCCEEDED(frame->SetPixelFormat(&format)) &&
        IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed) &&
        SUCCEEDED(factory->CreatePalette(&palette)) &&
        SUCCEEDED(palette->InitializeCustom(colors, static_cast<UINT>(colours))) &&
        SUCCEEDED(frame->SetPalette(palette.object)) &&
        SUCCEEDED(frame->WritePixels(static_cast<UINT>(height), stride,
                                     stride * static_cast<UINT>(height),
                                     const_cast<BYTE *>(pixels))) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    return written;
}

} // namespace png_file
