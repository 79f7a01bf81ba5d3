// libsecret (GLib) first: its headers use names that Qt turns into macros.
#include <libsecret/secret.h>

#include "platform/linux/secret_service.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace orvik {
namespace {

// libsecret and what it brings (GIO, GObject, libmount, ...) are loaded the first time a
// secret is needed, which is only for an owner who signed in: every other start of the hub
// would pay for mapping them, in start-up time and in memory while it sits in the tray.
// GLib itself is already in the process (the toolkit's event loop).
struct LibSecret {
    // decltype takes each signature from the header without creating a link-time reference, so
    // calls through these pointers are type-checked while the library stays unloaded.
    decltype(&secret_service_get_sync) serviceGetSync = nullptr;
    decltype(&secret_collection_for_alias_sync) collectionForAliasSync = nullptr;
    decltype(&secret_collection_get_locked) collectionGetLocked = nullptr;
    decltype(&secret_collection_search_sync) collectionSearchSync = nullptr;
    decltype(&secret_item_get_secret) itemGetSecret = nullptr;
    decltype(&secret_item_create_sync) itemCreateSync = nullptr;
    decltype(&secret_value_new) valueNew = nullptr;
    decltype(&secret_value_get) valueGet = nullptr;
    decltype(&secret_value_unref) valueUnref = nullptr;
    // Set last and only when every other symbol was found, so it doubles as the flag that the
    // library is usable.
    decltype(&g_object_unref) objectUnref = nullptr;

    static const LibSecret* get() {
        static LibSecret lib;
        static std::once_flag once;
        // One attempt per process: a failed load is remembered too, and later calls return null
        // without trying again.
        std::call_once(once, [] { lib._load(); });
        return lib.objectUnref ? &lib : nullptr;
    }

private:
    template <typename F>
    static bool resolve(void* handle, F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(handle, name));
        return fn != nullptr;
    }
    void _load() {
        // RTLD_NOW makes a missing dependency symbol fail here instead of in a later call;
        // RTLD_LOCAL keeps the library's symbols out of the lookup of libraries loaded afterwards.
        void* h = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return;
        decltype(&g_object_unref) unref = nullptr;
        // The chain stops at the first missing name and may leave earlier pointers set, so only
        // objectUnref tells success. dlsym also searches the handle's dependencies, which is how
        // g_object_unref is found through libsecret.
        const bool ok = resolve(h, serviceGetSync, "secret_service_get_sync") &&
                        resolve(h, collectionForAliasSync, "secret_collection_for_alias_sync") &&
                        resolve(h, collectionGetLocked, "secret_collection_get_locked") &&
                        resolve(h, collectionSearchSync, "secret_collection_search_sync") &&
                        resolve(h, itemGetSecret, "secret_item_get_secret") &&
                        resolve(h, itemCreateSync, "secret_item_create_sync") &&
                        resolve(h, valueNew, "secret_value_new") && resolve(h, valueGet, "secret_value_get") &&
                        resolve(h, valueUnref, "secret_value_unref") && resolve(h, unref, "g_object_unref");
        // Stays loaded: GObject types it registered cannot be unloaded.
        if (ok)
            objectUnref = unref;
    }
};

template <typename T>
struct GObjectDeleter {
    // get cannot be null here for a held object: the objects come from calls made through the
    // loaded table.
    void operator()(T* p) const {
        if (p)
            LibSecret::get()->objectUnref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Holds pointers into the item's strings, so the item must outlive it and stay unchanged.
struct Schema {
    SecretSchema schema{};
    explicit Schema(const SecretServiceItem& item) {
        schema.name = item.schema.c_str();
        schema.flags = SECRET_SCHEMA_NONE;
        size_t i = 0;
        for (const auto& [name, value] : item.attributes) {
            // SecretSchema has 32 slots and its list ends at a null name: filling 0 to 30 at most
            // leaves slot 31 zeroed as the end mark.
            if (i >= 31)
                break;
            schema.attributes[i].name = name.c_str();
            schema.attributes[i].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
            ++i;
        }
    }
};

GHashTable* attributeTable(const SecretServiceItem& item) {
    // No destroy functions are given, so the table only borrows the item's strings and releasing
    // it frees none of them. The caller has to unref it.
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    for (const auto& [name, value] : item.attributes)
        g_hash_table_insert(table, const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
    return table;
}

// The default collection when it exists and is unlocked; a locked one would need a prompt.
GPtr<SecretCollection> usableDefaultCollection(const LibSecret& lib, GPtr<SecretService>& service) {
    GError* error = nullptr;
    // Handed back through the parameter so that the caller keeps the service alive while it uses
    // the collection.
    service.reset(lib.serviceGetSync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service) {
        g_clear_error(&error);
        return {};
    }
    GPtr<SecretCollection> collection(
        lib.collectionForAliasSync(service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    g_clear_error(&error);
    if (!collection || lib.collectionGetLocked(collection.get()))
        return {};
    return collection;
}

} // namespace

SecretServiceItem::Lookup SecretServiceItem::lookup() const {
    Lookup out;
    const LibSecret* lib = LibSecret::get();
    if (!lib)
        return out;
    GPtr<SecretService> service;
    auto collection = usableDefaultCollection(*lib, service);
    if (!collection)
        return out;
    // From here a missing secret means that none was found, not that the store was out of reach; a
    // failed search takes this back.
    out.reachable = true;
    const Schema schema(*this);
    GHashTable* attrs = attributeTable(*this);
    GError* error = nullptr;
    GList* items = lib->collectionSearchSync(collection.get(), &schema.schema, attrs, SECRET_SEARCH_LOAD_SECRETS,
                                                 nullptr, &error);
    g_hash_table_unref(attrs);
    if (error) {
        g_clear_error(&error);
        out.reachable = false;
        return out;
    }
    for (GList* l = items; l && !out.secret; l = l->next) {
        auto* item = static_cast<SecretItem*>(l->data);
        if (SecretValue* value = lib->itemGetSecret(item)) {
            gsize length = 0;
            const gchar* bytes = lib->valueGet(value, &length);
            // Copied by length so zero bytes survive, and before the unref because the bytes
            // belong to the value.
            out.secret = std::string(bytes, length);
            lib->valueUnref(value);
        }
    }
    g_list_free_full(items, lib->objectUnref);
    return out;
}

bool SecretServiceItem::store(const std::string& label, const std::string& secret) const {
    const LibSecret* lib = LibSecret::get();
    if (!lib)
        return false;
    GPtr<SecretService> service;
    auto collection = usableDefaultCollection(*lib, service);
    if (!collection)
        return false;
    const Schema schema(*this);
    GHashTable* attrs = attributeTable(*this);
    SecretValue* value = lib->valueNew(secret.data(), gssize(secret.size()), "text/plain");
    GError* error = nullptr;
    // The replace flag updates an item with the same attributes instead of adding a second one.
    // The returned item serves only as the sign of success.
    GPtr<SecretItem> item(lib->itemCreateSync(collection.get(), &schema.schema, attrs, label.c_str(), value,
                                                  SECRET_ITEM_CREATE_REPLACE, nullptr, &error));
    lib->valueUnref(value);
    g_hash_table_unref(attrs);
    g_clear_error(&error);
    return bool(item);
}

std::string SecretServiceItem::currentUser() {
    // getpwuid returns static storage, so the name is copied into the string at once. A user
    // without an entry is named by number, such as 1000.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return pw->pw_name;
    return std::to_string(getuid());
}

} // namespace orvik
