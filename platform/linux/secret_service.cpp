// libsecret (GLib) first: its headers use names that Qt turns into macros.
#include <libsecret/secret.h>

#include "platform/linux/secret_service.h"

#include <pwd.h>
#include <unistd.h>

#include <memory>

namespace orvik {
namespace {

template <typename T>
struct GObjectDeleter {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct Schema {
    SecretSchema schema{};
    explicit Schema(const SecretServiceItem& item) {
        schema.name = item.schema.c_str();
        schema.flags = SECRET_SCHEMA_NONE;
        size_t i = 0;
        for (const auto& [name, value] : item.attributes) {
            if (i >= 31)
                break;
            schema.attributes[i].name = name.c_str();
            schema.attributes[i].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
            ++i;
        }
    }
};

GHashTable* attributeTable(const SecretServiceItem& item) {
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    for (const auto& [name, value] : item.attributes)
        g_hash_table_insert(table, const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
    return table;
}

// The default collection when it exists and is unlocked; a locked one would need a prompt.
GPtr<SecretCollection> usableDefaultCollection(GPtr<SecretService>& service) {
    GError* error = nullptr;
    service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service) {
        g_clear_error(&error);
        return {};
    }
    GPtr<SecretCollection> collection(
        secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    g_clear_error(&error);
    if (!collection || secret_collection_get_locked(collection.get()))
        return {};
    return collection;
}

} // namespace

SecretServiceItem::Lookup SecretServiceItem::lookup() const {
    Lookup out;
    GPtr<SecretService> service;
    auto collection = usableDefaultCollection(service);
    if (!collection)
        return out;
    out.reachable = true;
    const Schema schema(*this);
    GHashTable* attrs = attributeTable(*this);
    GError* error = nullptr;
    GList* items = secret_collection_search_sync(collection.get(), &schema.schema, attrs, SECRET_SEARCH_LOAD_SECRETS,
                                                 nullptr, &error);
    g_hash_table_unref(attrs);
    if (error) {
        g_clear_error(&error);
        out.reachable = false;
        return out;
    }
    for (GList* l = items; l && !out.secret; l = l->next) {
        auto* item = static_cast<SecretItem*>(l->data);
        if (SecretValue* value = secret_item_get_secret(item)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            out.secret = std::string(bytes, length);
            secret_value_unref(value);
        }
    }
    g_list_free_full(items, g_object_unref);
    return out;
}

bool SecretServiceItem::store(const std::string& label, const std::string& secret) const {
    GPtr<SecretService> service;
    auto collection = usableDefaultCollection(service);
    if (!collection)
        return false;
    const Schema schema(*this);
    GHashTable* attrs = attributeTable(*this);
    SecretValue* value = secret_value_new(secret.data(), gssize(secret.size()), "text/plain");
    GError* error = nullptr;
    GPtr<SecretItem> item(secret_item_create_sync(collection.get(), &schema.schema, attrs, label.c_str(), value,
                                                  SECRET_ITEM_CREATE_REPLACE, nullptr, &error));
    secret_value_unref(value);
    g_hash_table_unref(attrs);
    g_clear_error(&error);
    return bool(item);
}

std::string SecretServiceItem::currentUser() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return pw->pw_name;
    return std::to_string(getuid());
}

} // namespace orvik
