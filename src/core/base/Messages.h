// The vocabulary of modal message boxes that the core asks its windows to show.
#pragma once

namespace vemro {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// Message texts are Windows-1252 bytes; a carriage return ("\r") separates their lines.

}  // namespace vemro
