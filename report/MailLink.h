#pragma once

#include <QString>

namespace glucalog {

// "mailto:<to>?Subject=<subject>&Body=<message>", percent-encoded as the mailto
// scheme wants (UTF-8; every byte outside the unreserved characters encoded in
// subject and message, line breaks as %0D%0A). The address keeps "@", "," and the
// other characters an address may hold, but "?", "&", "#", "%", "=" and blanks are
// encoded, so no recipient can add a header of its own.
QString mailtoLink(const QString &to, const QString &subject, const QString &message);

} // namespace glucalog
