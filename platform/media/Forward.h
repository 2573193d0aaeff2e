#pragma once
// Declarations of the media module (namespace av): assets, frames, export, player.

namespace av {

struct Time;
struct Error;
struct AssetTrack;
struct MetadataItem;
struct ExportPreset;
class Asset;
class AssetImageGenerator;
class AssetExportSession;

}
