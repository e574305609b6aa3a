#pragma once
#include "command_spec.h"

namespace app_lib::keychain {

CommandTable commands();  // store_auth_tokens, load_auth_tokens, clear_auth_tokens

}  // namespace app_lib::keychain
