// Transaction signing: a CTransaction directly, from its JSON text, and inside a txAck reply.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sig/sigTx.h"
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <google/protobuf/arena.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/repeated_ptr_field.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/type_resolver.h>
#include <google/protobuf/util/type_resolver_util.h>
#include <google/protobuf/wire_format_lite.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <sanitizer/asan_interface.h>

#include "codec/Sutil.h"
#include "codec/base58.h"
#include "codec/ownership.h"
#include "envelop/new_tx.h"
#include "proto/transaction.pb.h"
#include "sig/sig.h"

namespace tx_signing {
namespace {

namespace pb = google::protobuf;

bool is_ed25519(const void* key) {
    return key != nullptr && EVP_PKEY_get_id(static_cast<const EVP_PKEY*>(key)) == EVP_PKEY_ED25519;
}

// Signs the texts of one call with one key. Setting up a signing context costs a few per cent of
// an Ed25519 signature, so it is set up once and each signature works on a copy of it; a copy
// costs a small part of a set-up, so this pays from the second signature on. Where that fails (or
// for the null handle) the signature is made by sig, the std::string twin of sig_, which writes
// the library's failure lines; for a deterministic key both ways give the same bytes.
class Signer {
  public:
    explicit Signer(void* key) : m_key(key) {
        if (key == nullptr) {
            return;
        }
        auto* pkey = static_cast<EVP_PKEY*>(key);
        const int capacity = EVP_PKEY_get_size(pkey);
        ossl::Ptr<EVP_MD_CTX> ready(EVP_MD_CTX_new());
        ossl::Ptr<EVP_MD_CTX> work(EVP_MD_CTX_new());
        // A key that cannot be set up here is left to sig, which reports it; nothing of this
        // attempt stays in the error queue.
        ERR_set_mark();
        if (capacity <= 0 || !ready || !work ||
            EVP_DigestSignInit(ready.get(), nullptr, nullptr, nullptr, pkey) != 1) {
            ERR_pop_to_mark();
            return;
        }
        ERR_clear_last_mark();
        m_ready = std::move(ready);
        m_work = std::move(work);
        m_capacity = static_cast<size_t>(capacity);
    }

    // sign replaces |out| with the signature of |text| and returns true; on failure |out| is empty,
    // which is what a failed signature leaves in the CSign.
    bool sign(const std::string& text, std::string& out) {
        if (m_ready) {
            ERR_set_mark();
            out.resize(m_capacity);
            size_t len = m_capacity;
            if (EVP_MD_CTX_copy_ex(m_work.get(), m_ready.get()) == 1 &&
                EVP_DigestSign(m_work.get(), reinterpret_cast<unsigned char*>(&out[0]), &len,
                               reinterpret_cast<const unsigned char*>(text.data()),
                               text.size()) == 1 &&
                len > 0 && len <= m_capacity) {
                ERR_clear_last_mark();
                out.resize(len);
                return true;
            }
            ERR_pop_to_mark();
        }
        if (!sig(m_key, text, out)) {
            out.clear();
            return false;
        }
        return true;
    }

  private:
    void* m_key;
    ossl::Ptr<EVP_MD_CTX> m_ready;
    ossl::Ptr<EVP_MD_CTX> m_work;
    size_t m_capacity = 0;
};

// What the key signs for a message: the lowercase hex SHA-256 of its protobuf encoding. The
// encoding is written into |scratch|, whose buffer serves every message of a call.
std::string signing_text(const pb::MessageLite& msg, std::string& scratch) {
    const size_t size = msg.ByteSizeLong();
    if (size > static_cast<size_t>(INT_MAX)) {
        // Past the encoder's limit: let SerializeAsString fail in its own way.
        return getsha256hash(msg.SerializeAsString());
    }
    scratch.resize(size);
    msg.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(&scratch[0]));
    return getsha256hash(scratch);
}

// The multi-signatures cover the utxo block as it would be encoded with an empty multiSign list.
// Rather than deep-copying the block, the list is moved aside (into a list on the block's own
// arena, so that the swap moves pointers) for the encoding and put back afterwards, also if
// encoding throws; the encoded bytes are the same.
std::string utxo_signing_text(CTxUtxo& utxo, std::string& scratch) {
    struct ListAside {
        pb::RepeatedPtrField<CSign>* list;
        pb::RepeatedPtrField<CSign> held;
        ListAside(pb::RepeatedPtrField<CSign>* l, pb::Arena* arena) : list(l), held(arena) {
            held.Swap(list);
        }
        ~ListAside() { held.Swap(list); }
    } aside(utxo.mutable_multisign(), utxo.GetArena());
    return signing_text(utxo, scratch);
}

// The number of distinct owners, compared byte by byte. The views point into the transaction,
// which keeps its owner list unchanged while it is signed.
size_t distinct_owners(const pb::RepeatedPtrField<std::string>& owners) {
    if (owners.size() <= 1) {
        return static_cast<size_t>(owners.size());
    }
    std::vector<std::string_view> views(owners.begin(), owners.end());
    std::sort(views.begin(), views.end());
    return static_cast<size_t>(std::unique(views.begin(), views.end()) - views.begin());
}

// The key's public forms, the same for every record of one call and computed at most once: its DER
// public key (getPubStr), stored in every CSign, and its "0x" address for the debug line.
class PublicKeyForms {
  public:
    explicit PublicKeyForms(void* key) : m_key(key) {}

    const std::string& public_key() {
        if (!m_have_pub) {
            m_pub = getPubStr(m_key);
            m_have_pub = true;
        }
        return m_pub;
    }
    const std::string& address() {
        if (!m_have_addr) {
            m_addr = GenerateAddr(public_key());
            m_have_addr = true;
        }
        return m_addr;
    }

  private:
    void* m_key;
    bool m_have_pub = false;
    std::string m_pub;
    bool m_have_addr = false;
    std::string m_addr;
};

// The multiSign entries that one signing appends: |count| entries, each holding |pub| and its
// signature. A deterministic key signs once for all of them (|shared|); otherwise entry k has
// signature k.
struct NewEntries {
    size_t count = 0;
    bool shared = false;
    std::vector<std::string> signatures;
    std::string pub;

    const std::string& signature(size_t k) const { return signatures[shared ? 0 : k]; }
};

// sign_transaction does all of txSign but appending the multiSign entries, which it returns: it
// signs the paired inputs in place, signs the entries' text and writes every debug line.
NewEntries sign_transaction(CTransaction& tx, void* key) {
    CTxUtxo* utxo = tx.mutable_utxo();
    pb::RepeatedPtrField<CTxInput>* vin = utxo->mutable_vin();
    PublicKeyForms forms(key);
    Signer signer(key);
    std::string scratch;
    std::string signature;

    // Owners listed past the last input have nothing to sign; they still count among the
    // distinct owners, so they get their multiSign entries.
    const int paired = std::min(utxo->owner_size(), vin->size());
    for (int i = 0; i < paired; ++i) {
        CTxInput* input = vin->Mutable(i);
        if (!input->contractaddr().empty()) {
            continue;
        }
        const bool ok = signer.sign(signing_text(*input, scratch), signature);
        const std::string& pub = forms.public_key();
        DEBUGLOG("addr %s", forms.address());
        if (!ok) {
            DEBUGLOG("sign fail ");
        }
        CSign* vin_sign = input->mutable_vinsign();
        vin_sign->set_sign(std::move(signature));
        vin_sign->set_pub(pub);
    }

    NewEntries entries;
    entries.count = distinct_owners(utxo->owner());
    if (entries.count == 0) {
        return entries;
    }
    // Every entry signs the same text, since no entry is part of what is signed. Ed25519 signatures
    // are deterministic, so one signature serves every entry; other key types may sign with fresh
    // randomness and get one signature per entry.
    const std::string text = utxo_signing_text(*utxo, scratch);
    entries.shared = is_ed25519(key);
    entries.pub = forms.public_key();
    bool ok = false;
    for (size_t k = 0; k < entries.count; ++k) {
        if (k == 0 || !entries.shared) {
            ok = signer.sign(text, signature);
            entries.signatures.push_back(std::move(signature));
        }
        if (!ok) {
            DEBUGLOG("sign fail ");
        }
    }
    return entries;
}

void append_entries(CTxUtxo* utxo, const NewEntries& entries) {
    if (entries.count == 0) {
        return;
    }
    utxo->mutable_multisign()->Reserve(utxo->multisign_size() + static_cast<int>(entries.count));
    for (size_t k = 0; k < entries.count; ++k) {
        CSign* entry = utxo->add_multisign();
        entry->set_sign(entries.signature(k));
        entry->set_pub(entries.pub);
    }
}

// ---- The encoding of a signed transaction ----

using pb::internal::WireFormatLite;

constexpr uint32_t kUtxoTag = WireFormatLite::MakeTag(CTransaction::kUtxoFieldNumber,
                                                      WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
constexpr uint32_t kMultiSignTag = WireFormatLite::MakeTag(
    CTxUtxo::kMultiSignFieldNumber, WireFormatLite::WIRETYPE_LENGTH_DELIMITED);

// entry_encoding writes the entry's tag as a single byte.
static_assert(kMultiSignTag < 0x80, "the multiSign tag must fit in one byte");
// The encoder writes a message's fields in the order of their numbers, and the new entries are
// written at the end of the utxo block's encoding: that is where the encoder would put them only
// while multiSign has the highest field number of CTxUtxo.
static_assert(CTxUtxo::kMultiSignFieldNumber > CTxUtxo::kOwnerFieldNumber &&
                  CTxUtxo::kMultiSignFieldNumber > CTxUtxo::kVinFieldNumber &&
                  CTxUtxo::kMultiSignFieldNumber > CTxUtxo::kVoutFieldNumber,
              "multiSign must be the last field of CTxUtxo");

// The encoding of the multiSign entry holding |sign| and |pub|, tag and length included.
std::string entry_encoding(const std::string& sign, const std::string& pub) {
    CSign entry;
    entry.set_sign(sign);
    entry.set_pub(pub);
    const std::string body = entry.SerializeAsString();
    std::string out(1 + pb::io::CodedOutputStream::VarintSize32(static_cast<uint32_t>(body.size())),
                    '\0');
    out[0] = static_cast<char>(kMultiSignTag);
    pb::io::CodedOutputStream::WriteVarint32ToArray(static_cast<uint32_t>(body.size()),
                                                    reinterpret_cast<uint8_t*>(&out[1]));
    return out + body;
}

// Where the utxo block sits in the encoding of a transaction: the offset of its length, of its
// first byte and past its last byte.
struct UtxoPlace {
    size_t length_at = 0;
    size_t begin = 0;
    size_t end = 0;
};

// find_utxo walks the top-level fields of a transaction's encoding up to the utxo block. The
// fields numbered below utxo are varints or length-delimited; any other wire type makes it return
// false, and the caller then encodes the plain way.
bool find_utxo(const uint8_t* data, size_t size, UtxoPlace& place) {
    pb::io::CodedInputStream in(data, static_cast<int>(size));
    for (;;) {
        const uint32_t tag = in.ReadTag();
        uint32_t length = 0;
        uint64_t value = 0;
        switch (WireFormatLite::GetTagWireType(tag)) {
            case WireFormatLite::WIRETYPE_VARINT:
                if (tag == 0 || !in.ReadVarint64(&value)) {
                    return false;
                }
                break;
            case WireFormatLite::WIRETYPE_LENGTH_DELIMITED:
                place.length_at = static_cast<size_t>(in.CurrentPosition());
                if (!in.ReadVarint32(&length)) {
                    return false;
                }
                if (tag == kUtxoTag) {
                    place.begin = static_cast<size_t>(in.CurrentPosition());
                    place.end = place.begin + length;
                    return place.end <= size;
                }
                if (!in.Skip(static_cast<int>(length))) {
                    return false;
                }
                break;
            default:
                return false;
        }
    }
}

bool no_unknown_fields(const pb::Message& msg) {
    return msg.GetReflection()->GetUnknownFields(msg).empty();
}

// encode_signed returns the encoding of |tx| (signed by sign_transaction) with |entries| appended
// to its utxo block's multiSign list: the bytes tx.SerializeAsString() gives after
// append_entries. The entries are written into the encoding rather than made messages first: a
// transaction of many owners would otherwise hold each identical entry once more as a message,
// beside its encoding. A transaction that carries unknown fields (only a binary encoding can bring
// them, and they come after the known fields) takes the plain way, as does one near the
// encoder's 2 GB limit.
std::string encode_signed(CTransaction& tx, const NewEntries& entries) {
    const CTxUtxo& utxo = tx.utxo();
    if (entries.count > 0 && no_unknown_fields(tx) && no_unknown_fields(utxo)) {
        std::vector<std::string> encoded;
        size_t added = 0;
        for (size_t k = 0; k < (entries.shared ? 1 : entries.count); ++k) {
            encoded.push_back(entry_encoding(entries.signature(k), entries.pub));
            added += encoded.back().size();
        }
        if (entries.shared) {
            added *= entries.count;
        }
        const size_t before = tx.ByteSizeLong();  // also caches the utxo block's size
        const auto utxo_before = static_cast<uint32_t>(utxo.GetCachedSize());
        const size_t utxo_after = utxo_before + added;
        if (before <= static_cast<size_t>(INT_MAX) && utxo_after <= static_cast<size_t>(INT_MAX)) {
            const size_t grow =
                pb::io::CodedOutputStream::VarintSize32(static_cast<uint32_t>(utxo_after)) -
                pb::io::CodedOutputStream::VarintSize32(utxo_before);
            const size_t after = before + grow + added;
            UtxoPlace place;
            std::string out;
            if (after <= static_cast<size_t>(INT_MAX)) {
                out.resize(after);
                auto* data = reinterpret_cast<uint8_t*>(&out[0]);
                tx.SerializeWithCachedSizesToArray(data);
                if (find_utxo(data, before, place) && place.end - place.begin == utxo_before) {
                    // [head][tag][length][block][tail] becomes
                    // [head][tag][longer length][block][entries][tail].
                    std::memmove(data + place.end + grow + added, data + place.end,
                                 before - place.end);
                    if (grow > 0) {
                        std::memmove(data + place.begin + grow, data + place.begin, utxo_before);
                    }
                    pb::io::CodedOutputStream::WriteVarint32ToArray(
                        static_cast<uint32_t>(utxo_after), data + place.length_at);
                    uint8_t* at = data + place.end + grow;
                    for (size_t k = 0; k < entries.count; ++k) {
                        const std::string& e = encoded[entries.shared ? 0 : k];
                        std::memcpy(at, e.data(), e.size());
                        at += e.size();
                    }
                    return out;
                }
            }
        }
    }
    append_entries(tx.mutable_utxo(), entries);
    return tx.SerializeAsString();
}

// ---- JSON ----

constexpr char kTypeUrlPrefix[] = "type.googleapis.com";

// The resolver protobuf's own JSON functions use for generated messages: every message type of
// the generated pool, by "type.googleapis.com/<full name>".
pb::util::TypeResolver* type_resolver() {
    static pb::util::TypeResolver* const resolver = pb::util::NewTypeResolverForDescriptorPool(
        kTypeUrlPrefix, pb::DescriptorPool::generated_pool());
    return resolver;
}

const std::string& transaction_type_url() {
    static const std::string url =
        std::string(kTypeUrlPrefix) + "/" + CTransaction::descriptor()->full_name();
    return url;
}

// ---- Memory of a large call ----
//
// A large call's memory is mapped for it alone, so that freeing it gives the pages back to the
// system at once. Memory freed into the heap stays with the process, resident (glibc keeps it for
// later allocations of the heap, and the large texts printed afterwards are not among them): the
// message of a transaction of many inputs would add its whole size to the call's peak, and leave
// it behind after the call.

#if defined(__SANITIZE_THREAD__)
#define TX_SIGN_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TX_SIGN_TSAN 1
#endif
#endif

#if defined(__linux__)
constexpr bool kCanMap = true;
// Whether a mapping may grow in place or move with mremap (see GrowingBuffer for ThreadSanitizer).
#if defined(TX_SIGN_TSAN)
constexpr bool kCanRemap = false;
#else
constexpr bool kCanRemap = true;
#endif

// try_map_pages returns |size| bytes of fresh zeroed pages, or null.
void* try_map_pages(size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// try_remap_pages grows the mapping of |old_size| bytes at |p| to |size| bytes, moving it if need
// be, and returns where it is now; on failure it returns null and the mapping stays as it was.
void* try_remap_pages(void* p, size_t old_size, size_t size) {
    void* grown = mremap(p, old_size, size, MREMAP_MAYMOVE);
    return grown == MAP_FAILED ? nullptr : grown;
}

void unmap_pages(void* p, size_t size) {
    // Whatever the arena poisoned in the block must not stay poisoned for the next mapping there
    // (nothing outside AddressSanitizer).
    ASAN_UNPOISON_MEMORY_REGION(p, size);
    munmap(p, size);
}

// drop_pages gives back the pages of |size| bytes at |p| (whole pages of a mapping), which read
// as zeros afterwards.
void drop_pages(void* p, size_t size) { madvise(p, size, MADV_DONTNEED); }
#else
constexpr bool kCanMap = false;
constexpr bool kCanRemap = false;
void* try_map_pages(size_t) { return nullptr; }
void* try_remap_pages(void*, size_t, size_t) { return nullptr; }
void unmap_pages(void*, size_t) {}
void drop_pages(void*, size_t) {}
#endif

// An output stream into one buffer that grows as it is written. A small text grows in the heap.
// From kMapFrom bytes on (on Linux) the buffer is a private mapping. It grows with mremap, which
// moves its pages instead of copying them: printing a text of hundreds of MB then never holds an
// old and a new copy at once. (A heap buffer grown with realloc leaves its earlier copies in the
// heap, resident, about as large again as the text.) ThreadSanitizer does not follow pages that
// mremap moves: the shadow of the old place would stay, and later memory mapped there would be
// reported as racing with this thread's writes, in any code. Under it the buffer grows by mapping,
// copying and unmapping instead.
//
// The printer that writes into the buffer is not written for exceptions passing through it: one
// thrown out of Next unwinds its own output stream, which then flushes into this buffer
// half-updated. So a buffer that cannot grow refuses, as the stream interface provides (Next
// returns false; the printer then writes its remaining output into scratch space of its own and
// calls Next no more), and remembers it; the caller asks failed() once the printer has returned.
class GrowingBuffer final : public pb::io::ZeroCopyOutputStream {
  public:
    GrowingBuffer() = default;
    GrowingBuffer(const GrowingBuffer&) = delete;
    GrowingBuffer& operator=(const GrowingBuffer&) = delete;
    ~GrowingBuffer() override {
        if (m_mapped) {
            unmap_pages(m_data, m_capacity);
        } else {
            std::free(m_data);
        }
    }

    bool Next(void** data, int* size) override {
        if (m_failed) {
            return false;
        }
        if (m_size == m_capacity && !grow(std::max(kFirstCapacity, 2 * m_capacity))) {
            m_failed = true;
            return false;
        }
        const size_t chunk = std::min(m_capacity - m_size, static_cast<size_t>(INT_MAX));
        *data = m_data + m_size;
        *size = static_cast<int>(chunk);
        m_size += chunk;
        return true;
    }
    void BackUp(int count) override { m_size -= static_cast<size_t>(count); }
    int64_t ByteCount() const override { return static_cast<int64_t>(m_size); }

    // failed tells whether the buffer could not grow at some point: what was written then is lost.
    bool failed() const { return m_failed; }

    // move_to replaces |out| with the text written, and leaves the buffer empty. A mapped text is
    // copied a piece at a time and each piece's pages are given back once copied, so that the text
    // is not held twice. If allocating |out|'s new text throws, |out| is left as it was.
    void move_to(std::string& out) {
        if (!m_mapped) {
            out.assign(m_data, m_size);
        } else {
            std::string text;
            text.reserve(m_size);
            for (size_t done = 0; done < m_size;) {
                const size_t piece = std::min(kMoveStep, m_size - done);
                text.append(m_data + done, piece);
                if (piece == kMoveStep) {
                    // A whole step is a whole number of pages, whatever the page size.
                    drop_pages(m_data + done, piece);
                }
                done += piece;
            }
            out.swap(text);
        }
        m_size = 0;
    }

  private:
    static constexpr size_t kFirstCapacity = 4096;
    static constexpr size_t kMapFrom = size_t{1} << 20;
    static constexpr size_t kMoveStep = size_t{1} << 20;

    // grow makes the capacity |capacity|, keeping the |m_size| bytes written so far, and returns
    // true; on failure it returns false with the buffer as it was.
    bool grow(size_t capacity) {
        if (kCanMap && capacity >= kMapFrom) {
            void* grown = nullptr;
            if (m_mapped && kCanRemap) {
                grown = try_remap_pages(m_data, m_capacity, capacity);
                if (grown == nullptr) {
                    return false;
                }
            }
            if (grown == nullptr) {
                grown = try_map_pages(capacity);
                if (grown == nullptr) {
                    return false;
                }
                std::memcpy(grown, m_data, m_size);
                if (m_mapped) {
                    unmap_pages(m_data, m_capacity);
                } else {
                    std::free(m_data);
                }
            }
            m_data = static_cast<char*>(grown);
            m_capacity = capacity;
            m_mapped = true;
            return true;
        }
        void* grown = std::realloc(m_data, capacity);
        if (grown == nullptr) {
            return false;
        }
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
        return true;
    }

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_mapped = false;
    bool m_failed = false;
};

// The arena of one txJsonSign call starts in a block on the stack, which holds a transaction of a
// few inputs. Larger ones take blocks that double in size. Those below kArenaMapFrom bytes (less
// than that in all, enough for a transaction of a thousand inputs) come from the heap, which keeps
// them for the next call; the rest are mapped, kArenaMaxBlock bytes each (or one request's size
// where that is more), so that they go back to the system with the arena.
//
// What does stay after a large call is the characters of the message's strings. Protobuf keeps
// them outside the arena, as std::string allocations of their own (every signature, public key,
// owner and hash is too long to be held inline). Freed with the arena, they become free heap,
// which glibc keeps resident for later allocations: it gives memory back only from the top of the
// heap, and small chunks it holds back for reuse stay in use there. Measured in a fresh process
// after the caller has freed both texts (bench/txsign_driver.cpp, memory mode): 20,000 owners and
// inputs, 9.6 MB printed, leave 6.8 MB; 80,000, 38 MB printed, 24 MB; 300,000, 144 MB printed,
// 87 MB. Calls that follow reuse it rather than add to it. Freeing the strings in the order they
// were allocated does not change it; only a process-wide call (malloc_trim) would give it back,
// and a call of this library leaves the process's heap to the process.
constexpr size_t kArenaFirstBlock = 4096;
constexpr size_t kArenaMapFrom = size_t{1} << 20;
constexpr size_t kArenaMaxBlock = kArenaMapFrom;

// Like the arena's default, operator new, a block that cannot be had throws std::bad_alloc.
void* arena_block_alloc(size_t size) {
    if (kCanMap && size >= kArenaMapFrom) {
        void* block = try_map_pages(size);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return block;
    }
    return ::operator new(size);
}

void arena_block_dealloc(void* block, size_t size) {
    if (kCanMap && size >= kArenaMapFrom) {
        unmap_pages(block, size);
    } else {
        ::operator delete(block);
    }
}

// signed_encoding reads |json| as txJsonSign does, signs it and returns the signed transaction's
// encoding. The message and everything it holds live on an arena that is gone when this returns.
std::string signed_encoding(const std::string& json, void* key) {
    alignas(alignof(std::max_align_t)) char first_block[kArenaFirstBlock];
    pb::ArenaOptions options;
    options.initial_block = first_block;
    options.initial_block_size = sizeof(first_block);
    options.max_block_size = kArenaMaxBlock;
    options.block_alloc = arena_block_alloc;
    options.block_dealloc = arena_block_dealloc;
    pb::Arena arena(options);
    CTransaction* tx = pb::Arena::CreateMessage<CTransaction>(&arena);
    // A refused text signs as the empty transaction; the reader is not trusted to leave nothing
    // behind when it fails half-way.
    if (!pb::util::JsonStringToMessage(json, tx).ok()) {
        tx->Clear();
    }
    const NewEntries entries = sign_transaction(*tx, key);
    return encode_signed(*tx, entries);
}

}  // namespace
}  // namespace tx_signing

std::string txSign(CTransaction& tx, void* key) {
    const tx_signing::NewEntries entries = tx_signing::sign_transaction(tx, key);
    tx_signing::append_entries(tx.mutable_utxo(), entries);
    return "0";
}

std::string txJsonSign(std::string& json, void* key) {
    namespace pb = google::protobuf;
    std::string encoded = tx_signing::signed_encoding(json, key);
    // Printing the encoding is what MessageToJsonString does with the message's own encoding. The
    // encoding is released before the caller's string is rewritten, which happens only once the
    // whole text is printed.
    {
        tx_signing::GrowingBuffer out;
        {
            // The status says nothing the code below needs: the type URL names a message of the
            // generated pool, which the resolver finds; the bytes are an encoding this call just
            // wrote of that type, of at most INT_MAX bytes (a larger transaction encodes as
            // nothing); the schema has no enum, Any or well-known type whose value the printer
            // could refuse; and the strings were checked as UTF-8 when the text was read. A buffer
            // that could not grow is told by the buffer itself.
            pb::io::ArrayInputStream in(encoded.data(), static_cast<int>(encoded.size()));
            (void)pb::util::BinaryToJsonStream(tx_signing::type_resolver(),
                                               tx_signing::transaction_type_url(), &in, &out,
                                               pb::util::JsonPrintOptions());
        }
        if (out.failed()) {
            throw std::bad_alloc();
        }
        std::string().swap(encoded);
        out.move_to(json);
    }
    // The copy handed back is made once the printing buffer is gone.
    return json;
}

std::string toSig(const std::string& ackText, void* key) {
    txAck ack;
    // Whatever the reader refused, the members it did fill travel on; its log line says why.
    ack._paseFromJson(ackText);
    txJsonSign(ack.txJson, key);
    return ack._paseToString();
}
