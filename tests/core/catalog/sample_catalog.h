/*
 * Supplies a catalog document and a scope guard that sets the vendor domain it was written for.
 * Tests change fields of the returned JSON, then serialize and sign it, while the guard keeps the
 * global Endpoints from leaking into the next test.
 */
#pragma once

#include "core/system/endpoints.h"
#include "core/system/json.h"

namespace orvik::test {

// A small, valid catalog document for the vendor domain "orvik.example".
inline Json sampleCatalogJson() {
    // Parsed anew on each call, so a caller may edit its copy freely. The size 3000000000 is
    // beyond a signed 32-bit integer, and the second product has no platform sections and an empty
    // changelog.
    return Json::parse(R"({
      "format": 1,
      "issuedAt": "2026-11-20T10:00:00+03:00",
      "keyId": "test-key",
      "products": [
        { "id": "vpn", "name": "Orvik VPN",
          "description": { "ru": "Быстрый VPN", "en": "Fast VPN" },
          "changelog": { "ru": ["Новое"], "en": ["New", "More"] },
          "windows": { "appId": "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", "exe": "OrvikVpn.exe",
                       "version": "2.10.3-beta", "date": "2026-11-19", "admin": true,
                       "installer": { "name": "orvik-vpn_2.10.3.exe",
                                      "url": "https://dl.orvik.example/vpn/setup.exe?v=2",
                                      "sha256": "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                                      "size": 12345 } },
          "android": { "package": "example.orvik.vpn", "version": "1.4.0", "date": "2026-11-18",
                       "apk": { "name": "vpn.apk", "url": "https://orvik.example/a/vpn.apk",
                                "sha256": "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100",
                                "size": 3000000000 } } },
        { "id": "hub", "name": "Orvik Hub",
          "description": { "ru": "Хаб", "en": "Hub" },
          "changelog": {} }
      ]
    })");
}

// Endpoints with the sample's vendor domain, for the duration of a test.
class SampleEndpoints {
public:
    SampleEndpoints() : _saved(Endpoints::current()) {
        Endpoints e = _saved;
        e.vendorDomain = QStringLiteral("orvik.example");
        Endpoints::setCurrent(e);
    }
    // Puts back the whole saved object, so other fields changed during the test, such as
    // catalogBase or catalogKeys, are undone too.
    ~SampleEndpoints() { Endpoints::setCurrent(_saved); }

private:
    Endpoints _saved;
};

} // namespace orvik::test
