.pragma library
.import "version.js" as Version

// Only web addresses are offered to the user: the description comes from the network, and a
// file:, javascript: or custom-scheme address would be handed to the desktop to run or open.
function isWebAddress(url) {
    return /^https?:\/\/[^\/?#\s]+[^\s]*$/i.test(url);
}

function nonEmptyText(value) {
    return value !== undefined && value !== null && String(value) !== "";
}

// What the downloaded update description says, measured against the running version.
// result: "invalid" (not JSON, "version" or "url" missing or empty), "unsafeUrl" (the url is
// not an http or https address), "current" (not newer) or "newer"; with the fields of the
// description ("must" is true only for the JSON value true).
function evaluate(data, currentVersion) {
    var description = {};
    try {
        description = JSON.parse(data);
    } catch (e) {
        description = {};
    }
    if (description === null || typeof description !== "object")
        description = {};

    var answer = { result: "invalid", version: "", url: "", description: "", must: false };
    if (!nonEmptyText(description.version) || !nonEmptyText(description.url))
        return answer;
    answer.version = String(description.version);
    answer.url = String(description.url);
    answer.description = nonEmptyText(description.description) ? String(description.description) : "";
    answer.must = description.must === true;
    if (!isWebAddress(answer.url))
        answer.result = "unsafeUrl";
    else
        answer.result = Version.versionCompare(answer.version, currentVersion) > 0 ? "newer" : "current";
    return answer;
}
