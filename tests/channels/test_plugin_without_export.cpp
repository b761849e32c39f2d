// A shared library that is no plug-in: it lacks the registration export.

extern "C" int channelsTestNotAPlugin() { return 1; }
