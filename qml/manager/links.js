.pragma library
// Every outside address the window offers, in one place: the project's own pages.

var webAddress = "https://orvale.com/tavimo"
var userGuideUrl = "https://orvale.com/tavimo/guide"
// Shown in the support message; there is no chat group, so the support page stands in.
var supportContact = "https://orvale.com/tavimo/support"
