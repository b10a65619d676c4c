import QtQuick 2.14
import QtTest 1.14
import "qrc:/manager/version.js" as Version
import "qrc:/manager/updatecheck.js" as UpdateCheck

TestCase {
    name: "Version"

    function test_version2Int_data() {
        return [
            { tag: "one part", text: "3", value: 30000 },
            { tag: "two parts", text: "2.3", value: 20300 },
            { tag: "three parts", text: "2.2.4", value: 20204 },
            { tag: "leading digits of a part", text: "2.2.5beta", value: 20205 },
            { tag: "patch of 100 carries", text: "2.2.100", value: 20300 },
            { tag: "four parts", text: "2.2.4.1", value: 0 },
        ];
    }
    function test_version2Int(data) {
        compare(Version.version2Int(data.text), data.value);
    }

    function test_unreadableVersion_data() {
        return [
            { tag: "letter in front", text: "v2.3.0" },
            { tag: "empty", text: "" },
            { tag: "empty middle part", text: "2..5" },
            { tag: "sign in front", text: "-3" },
        ];
    }
    function test_unreadableVersion(data) {
        verify(isNaN(Version.version2Int(data.text)));
        verify(!(Version.versionCompare(data.text, "2.2.4") > 0), "an unreadable version is never newer");
    }

    function test_versionCompare_data() {
        return [
            { tag: "two-digit patch", a: "2.2.10", b: "2.2.4", newer: true },
            { tag: "minor", a: "2.3", b: "2.2.4", newer: true },
            { tag: "major", a: "3", b: "2.2.4", newer: true },
            { tag: "same", a: "2.2.4", b: "2.2.4", newer: false },
            { tag: "older", a: "2.2.3", b: "2.2.4", newer: false },
            { tag: "four parts count as 0", a: "2.2.4.1", b: "2.2.4", newer: false },
            { tag: "patch of 100 equals next minor", a: "2.2.100", b: "2.3.0", newer: false },
        ];
    }
    function test_versionCompare(data) {
        compare(Version.versionCompare(data.a, data.b) > 0, data.newer);
    }

    // What a downloaded description says, against the running 2.2.4.
    function test_evaluate_data() {
        return [
            { tag: "newer", data: '{"version":"2.3.0","url":"https://example.org/get","description":"notes"}',
              result: "newer", url: "https://example.org/get", must: false, description: "notes" },
            { tag: "same", data: '{"version":"2.2.4","url":"https://example.org/get"}', result: "current" },
            { tag: "mandatory", data: '{"version":"2.3.0","url":"http://example.org/get","must":true}',
              result: "newer", url: "http://example.org/get", must: true, description: "" },
            { tag: "must as text is not mandatory", data: '{"version":"2.3.0","url":"https://e.org/","must":"true"}',
              result: "newer", url: "https://e.org/", must: false, description: "" },
            { tag: "scheme in capitals", data: '{"version":"9","url":"HTTPS://EXAMPLE.ORG/x"}',
              result: "newer", url: "HTTPS://EXAMPLE.ORG/x", must: false, description: "" },
            { tag: "not JSON", data: '{"version":', result: "invalid" },
            { tag: "JSON array", data: '["2.3.0"]', result: "invalid" },
            { tag: "missing url", data: '{"version":"2.3.0"}', result: "invalid" },
            { tag: "empty url", data: '{"version":"2.3.0","url":""}', result: "invalid" },
            { tag: "missing version", data: '{"url":"https://example.org/"}', result: "invalid" },
            { tag: "file url", data: '{"version":"2.3.0","url":"file:///etc/passwd"}', result: "unsafeUrl" },
            { tag: "script url", data: '{"version":"2.3.0","url":"javascript:alert(1)"}', result: "unsafeUrl" },
            { tag: "no host", data: '{"version":"2.3.0","url":"https:///x"}', result: "unsafeUrl" },
            { tag: "space inside", data: '{"version":"2.3.0","url":"https://e.org/a b"}', result: "unsafeUrl" },
        ];
    }
    function test_evaluate(data) {
        var found = UpdateCheck.evaluate(data.data, "2.2.4");
        compare(found.result, data.result);
        if (data.result === "newer") {
            compare(found.url, data.url);
            compare(found.must, data.must);
            compare(found.description, data.description);
        }
    }
}
