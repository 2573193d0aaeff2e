/*
 * Probes a media address once through MediaFile's libavformat context and keeps the answer.
 * probe() runs load() under a once flag, so the first getter, from any thread, opens the container
 * and fills m_probe with the length, one AssetTrack per usable video or sound stream, and the
 * container's metadata. Later getters copy from that probe. Each metadata key is matched against a
 * fixed table to find its common key.
 */
#include "platform/media/Asset.h"

#include "platform/media/MediaFile.h"

#include <cstring>

namespace av {

namespace {

// The container's names for the entries that have a common key, most specific first.
struct CommonKeyName {
    const char* key;
    const char* commonKey;
};
constexpr CommonKeyName commonKeyNames[] = {
    {"com.apple.quicktime.creationdate", MetadataCommonKeyCreationDate},
    {"creation_time", MetadataCommonKeyCreationDate},
    {"date", MetadataCommonKeyCreationDate},
    {"com.apple.quicktime.location.ISO6709", MetadataCommonKeyLocation},
    {"location", MetadataCommonKeyLocation},
    {"com.apple.quicktime.model", MetadataCommonKeyModel},
    {"model", MetadataCommonKeyModel},
    {"com.apple.quicktime.make", MetadataCommonKeyMake},
    {"make", MetadataCommonKeyMake},
    {"com.apple.quicktime.software", MetadataCommonKeySoftware},
    {"software", MetadataCommonKeySoftware},
    {"encoder", MetadataCommonKeySoftware},
    {"title", MetadataCommonKeyTitle},
    {"artist", MetadataCommonKeyArtist},
};

// Compares without regard to case, so "Creation_Time" finds the same row; a key missing from the
// table gives an empty string.
std::string commonKeyFor(const char* key)
{
    for (const auto& name : commonKeyNames)
        if (strcasecmp(name.key, key) == 0)
            return name.commonKey;
    return {};
}

} // namespace

std::shared_ptr<Asset> Asset::assetWithURL(const std::string& url)
{
    if (url.empty())
        return nullptr;
    return std::make_shared<Asset>(url);
}

Asset::Asset(std::string url)
    : m_url(std::move(url))
{
}

const Asset::Probe& Asset::probe() const
{
    // Every caller waits here until the first one's load has finished, so no getter sees a
    // half-filled probe.
    std::call_once(m_once, [this] { load(); });
    return m_probe;
}

void Asset::load() const
{
    Error error;
    auto file = detail::MediaFile::open(m_url, error);
    // Open failed: the probe keeps its default length and empty lists, and only the error is set.
    if (!file) {
        m_probe.error = error;
        return;
    }
    AVFormatContext* format = file->format();
    m_probe.duration = detail::timeInUnits(format->duration, AVRational{1, AV_TIME_BASE});
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        AVCodecParameters* parameters = stream->codecpar;
        // Cover art stored as an attached picture is a video stream but is not made a track.
        bool video = parameters->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if (!video && parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AssetTrack track;
        // The stream's index, so the IDs skip the streams passed over above.
        track.trackID = int(i);
        track.mediaType = video ? MediaType::video : MediaType::audio;
        track.duration = detail::timeInUnits(stream->duration, stream->time_base);
        if (video) {
            track.naturalSize = {double(parameters->width), double(parameters->height)};
            track.preferredTransform = detail::displayMatrixOf(stream);
            // The average rate when the container gives one, else the stream's base rate; a zero
            // denominator gives 0, and 30000/1001 gives about 29.97.
            AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
            track.nominalFrameRate = rate.den ? float(av_q2d(rate)) : 0.f;
        }
        m_probe.tracks.push_back(track);
    }
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // steps to the next one.
    while ((entry = av_dict_get(format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        m_probe.metadata.push_back({entry->key, commonKeyFor(entry->key), entry->value});
    // A container that opened but held no usable stream still reports an error, alongside
    // isReadable being false.
    if (m_probe.tracks.empty())
        m_probe.error = Error{Error::Code::noMedia, m_url + " holds no video or sound"};
}

Time Asset::duration() const { return probe().duration; }

std::vector<AssetTrack> Asset::tracks() const { return probe().tracks; }

std::vector<AssetTrack> Asset::tracksWithMediaType(MediaType type) const
{
    std::vector<AssetTrack> result;
    for (const auto& track : probe().tracks)
        if (track.mediaType == type)
            result.push_back(track);
    return result;
}

std::vector<MetadataItem> Asset::metadata() const { return probe().metadata; }

bool Asset::isReadable() const { return !probe().tracks.empty(); }

std::optional<Error> Asset::error() const { return probe().error; }

} // namespace av
