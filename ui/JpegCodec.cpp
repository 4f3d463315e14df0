#include "ui/JpegCodec.h"

#include <QSysInfo>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace glucalog {

namespace {

// libjpeg's default error_exit calls exit(); ours jumps back to the caller,
// which then cleans up and reports failure.
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto *manager = reinterpret_cast<ErrorManager *>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

// Keep libjpeg quiet on stderr; warnings are still counted in num_warnings.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        ++cinfo->err->num_warnings;
}

void installErrorManager(ErrorManager &manager)
{
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = errorExit;
    manager.pub.emit_message = emitMessage;
}

// setjmp lives in small helpers whose locals are only libjpeg's C structs;
// everything a longjmp must leave intact (output buffer, image) belongs to the
// caller's frame.

constexpr quint64 kMaxPixels = quint64(1) << 26;

struct Destination
{
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
};

bool compress(const QImage &rgb, int quality, Destination &dest)
{
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    installErrorManager(errors);
    cinfo.err = &errors.pub;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }

    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &dest.buffer, &dest.size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    // A 32-bit picture is read as it lies in memory (blue, green, red and an
    // unused byte on this little-endian machine), without a copy in 24 bits.
    const bool rgb32 = rgb.format() == QImage::Format_RGB32;
    cinfo.input_components = rgb32 ? 4 : 3;
    cinfo.in_color_space = rgb32 ? (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB)
                                 : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // The picture's resolution, so a viewer or a printer sizes it as it was drawn.
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = UINT16(std::lround(rgb.dotsPerMeterX() * 0.0254));
    cinfo.Y_density = UINT16(std::lround(rgb.dotsPerMeterY() * 0.0254));
    // Full colour resolution: with halved chroma, small icons and thin coloured
    // chart lines bleed into their surroundings.
    for (int i = 0; i < cinfo.num_components; ++i)
        cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg only reads the row; its API just is not const-correct.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool decompress(const QByteArray &data, QImage &image)
{
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    installErrorManager(errors);
    cinfo.err = &errors.pub;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // A damaged header can claim gigapixels; nothing this program handles is
    // bigger than a report page of a few megapixels.
    const quint64 pixels = quint64(cinfo.output_width) * cinfo.output_height;
    if (cinfo.output_components == 3 && pixels <= kMaxPixels)
        image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    if (image.isNull()) { // odd colour layout, or too large to allocate
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // Truncated or damaged data only raises warnings and leaves grey or garbled
    // rows behind: not a picture worth showing.
    const bool intact = errors.pub.num_warnings == 0;
    jpeg_destroy_decompress(&cinfo);
    return intact;
}

} // namespace

QByteArray encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB888);
    Destination dest;
    QByteArray result;
    if (compress(rgb, qBound(1, quality, 100), dest))
        result = QByteArray(reinterpret_cast<const char *>(dest.buffer), qsizetype(dest.size));
    std::free(dest.buffer); // allocated by libjpeg's memory destination
    return result;
}

QImage decodeJpeg(const QByteArray &data)
{
    QImage image;
    if (data.isEmpty() || !decompress(data, image))
        return {};
    return image;
}

} // namespace glucalog
