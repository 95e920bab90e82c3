#include "Runtime/Export/UtilsBindings.gen.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureImageDecoding.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedWWW.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/WWWMovieDownload.h"
#include "Runtime/WebRequest/CurlWebRequest.h"

#include <cstring>
#include <memory>
#include <string>

// Web requests as scripts see them: a managed WWW holds one reference to its
// request from its constructor until it is disposed or finalised, and every
// member but DestroyWWW and error refuses a WWW that no longer has one.

namespace
{
constexpr const char* kSourceFile = "..\\..\\Runtime\\Export\\Generated\\Utils";
constexpr const char* kDisposed = "WWW class has already been disposed.";

// The request of a script's WWW; a disposed one raises and gives null.
WWW* GetRequestChecked(MonoObject* self)
{
    ProcessQueuedWWWReleases();
    WWW* request = GetWWWFromManaged(self);
    if (request == nullptr)
        RaiseNullReferenceExceptionWithMessage(kDisposed);
    return request;
}

// Name/value pairs from element 0 on; an odd last element is left over and a
// later pair of a name replaces an earlier one.
WWWHeaders ReadHeaderPairs(MonoArray* strings)
{
    WWWHeaders headers;
    const size_t pairs = GetManagedArrayLength(strings) / 2;
    for (size_t i = 0; i < pairs; ++i)
    {
        auto* name = reinterpret_cast<MonoString*>(GetManagedArrayElement(strings, 2 * i));
        auto* value = reinterpret_cast<MonoString*>(GetManagedArrayElement(strings, 2 * i + 1));
        headers[ManagedStringToString(name)] = ManagedStringToString(value);
    }
    return headers;
}

// The downloaded bytes as text: a NUL ends it, and bytes that are no UTF-8
// give the empty string.
MonoString* DataAsString(WWW& request)
{
    const auto* data = reinterpret_cast<const char*>(request.GetData());
    const int size = request.GetSize();
    const size_t length = data != nullptr && size > 0 ? strnlen(data, static_cast<size_t>(size)) : 0;
    return NewManagedStringFromChars(data, length);
}

// Hands the decoder the downloaded bytes, never more than the request holds.
void DecodeDownload(WWW& request, Texture2D& texture, int compression)
{
    const uint8_t* data = request.GetData();
    const int size = request.GetSize();
    DecodeImageIntoTexture(texture, data, data != nullptr && size > 0 ? static_cast<size_t>(size) : 0, compression);
}

bool IsDXTFormat(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

MonoObject* FailToLoadAssetBundle()
{
    LogMessage("Failed to load asset bundle", 0, kSourceFile, 239, kLogError, nullptr);
    return nullptr;
}
} // namespace

namespace ScriptBindings
{
void WWW_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* iHeaders)
{
    ProcessQueuedWWWReleases();
    const std::string address = ManagedStringToString(url);
    const WWWHeaders headers = ReadHeaderPairs(iHeaders);
    const void* post = nullptr;
    int postSize = -1;
    if (postData != nullptr)
    {
        postSize = static_cast<int>(GetManagedArrayLength(postData));
        post = GetManagedArrayData<uint8_t>(postData);
    }
    auto* request = new CurlWebRequest(address.c_str(), post, postSize, headers);
    request->Retain();
    if (!SetWWWOfManaged(self, request))
    {
        ErrorString("KorvaEngine.WWW lacks the field m_Ptr (IntPtr); its request is dropped");
        request->Cancel();
        request->Release();
    }
}

void WWW_DestroyWWW(MonoObject* self)
{
    ReleaseWWWOfManaged(self);
}

MonoString* WWW_get_data(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    if (request == nullptr)
        return nullptr;
    if (!request->HasDownloadedOrMayBlock())
        return NewManagedString("");
    return DataAsString(*request);
}

MonoArray* WWW_get_bytes(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    const MonoManager* manager = GetMonoManager();
    if (request == nullptr || manager == nullptr)
        return nullptr;
    MonoClass* byteClass = manager->GetCommonClasses().byteClass;
    if (!request->HasDownloadedOrMayBlock())
        return NewManagedArrayFromData(nullptr, 0, byteClass);
    const uint8_t* data = request->GetData();
    const int size = request->GetSize();
    return NewManagedArrayFromData(data, data != nullptr && size > 0 ? static_cast<size_t>(size) : 0, byteClass);
}

int WWW_get_size(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return 0;
    return request->GetSize();
}

MonoString* WWW_get_error(MonoObject* self)
{
    ProcessQueuedWWWReleases();
    WWW* request = GetWWWFromManaged(self);
    if (request == nullptr)
        return NewManagedString("WWW request was cancelled");
    const char* error = request->GetError();
    return error != nullptr ? NewManagedString(error) : nullptr;
}

// A new texture on every call; without usable data it is decoded from no
// bytes, so it shows the picture of a missing download.
MonoObject* WWW_get_texture(MonoObject* self)
{
    Texture2D* texture = CreateObject<Texture2D>();
    WWW* request = GetRequestChecked(self);
    if (request == nullptr)
    {
        DestroyObject(texture);
        return nullptr;
    }
    if (request->HasDownloadedOrMayBlock())
        DecodeDownload(*request, *texture, 0);
    else
        DecodeImageIntoTexture(*texture, nullptr, 0, 0);
    return GetOrCreateManagedWrapper(texture);
}

// A stream clip over the request, which the clip keeps a reference to: it
// plays once enough of the sound has arrived, so there is no guard.
MonoObject* WWW_get_audioClip(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    if (request == nullptr)
        return nullptr;
    AudioClip* clip = CreateObject<AudioClip>();
    clip->SetSourceStream(*request);
    return GetOrCreateManagedWrapper(clip);
}

// A clip holding the whole downloaded Ogg Vorbis file, named after the
// URL's last part; null, and no clip left behind, for anything else.
MonoObject* WWW_get_oggVorbis(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return nullptr;
    AudioClip* clip = CreateObject<AudioClip>();
    clip->SetName(GetLastPathComponent(request->GetUrl()));
    const uint8_t* data = request->GetData();
    const int size = request->GetSize();
    if (!clip->InitFromOggVorbis(data, data != nullptr && size > 0 ? static_cast<size_t>(size) : 0))
    {
        DestroyObject(clip);
        return nullptr;
    }
    return GetOrCreateManagedWrapper(clip);
}

// The movie keeps its own reference to the request and plays once enough of
// it has arrived, so there is no guard.
MonoObject* WWW_get_movie(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    if (request == nullptr)
        return nullptr;
    MovieTexture* movie = CreateObject<MovieTexture>();
    movie->InitStream(std::make_shared<WWWMovieDownload>(*request));
    return GetOrCreateManagedWrapper(movie);
}

void WWW_LoadImageIntoTexture(MonoObject* self, MonoObject* tex)
{
    WWW* request = GetRequestChecked(self);
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return;
    Texture2D* texture = GetWrappedObjectChecked<Texture2D>(tex);
    if (texture == nullptr)
        return;
    DecodeDownload(*request, *texture, IsDXTFormat(texture->GetTextureFormat()) ? 2 : 0);
}

ScriptingBool WWW_get_isDone(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    return ToScriptingBool(request != nullptr && request->IsDone());
}

// Answers only what can be had without waiting on the network: a file
// inside the data folder, or a request refused at once.
MonoString* WWW_GetURL(MonoString* url)
{
    ProcessQueuedWWWReleases();
    const std::string address = ManagedStringToString(url);
    auto* request = new CurlWebRequest(address.c_str(), nullptr, -1, WWWHeaders());
    request->Retain();
    MonoString* text = request->HasDownloadedOrMayBlock() ? DataAsString(*request) : NewManagedString("");
    request->Release();
    return text;
}

float WWW_get_progress(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    return request != nullptr ? request->GetProgress() : 0.0f;
}

float WWW_get_uploadProgress(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    return request != nullptr ? request->GetUploadProgress() : 0.0f;
}

void WWW_LoadKorvaWeb(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return;
    LogStringMessage(FormatString("Requested loading korva web file %s. This will only be loaded in the web player.",
                                  request->GetUrl()),
                     0, kSourceFile, 0, kLogNotice, nullptr);
}

MonoString* WWW_get_url(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    return request != nullptr ? NewManagedString(request->GetUrl()) : nullptr;
}

MonoObject* WWW_get_assetBundle(MonoObject* self)
{
    WWW* request = GetRequestChecked(self);
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return nullptr;
    request->BlockUntilDone();
    WebStreamReader* reader = request->GetWebStreamReader();
    if (reader == nullptr || reader->GetDecompressor() == nullptr)
        return FailToLoadAssetBundle();
    return GetOrCreateManagedWrapper(LoadAssetBundleFromWebStream(*reader));
}
} // namespace ScriptBindings
