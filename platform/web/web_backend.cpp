// platform_install_default for the browser, and the calls the page's script makes of
// it: the process's console is the page.
#include <cstdlib>
#include <string>

#include "platform/console_platform.h"
#include "platform/web/web_console.h"
#include "platform/web/web_page.h"

namespace {

WebConsole* process_console = nullptr; // lives until the program ends
std::string page_text;                 // text the page hands over, written in place

// The last picture reaches the page before it says that the program has ended.
void show_last_picture() {
  process_console->update();
}

} // namespace

void platform_install_default() {
  if (process_console == nullptr) {
    process_console = new WebConsole();
    std::atexit(show_last_picture);
    page_start(WebConsole::HEIGHT);
  }
  platform_install(process_console);
}

extern "C" {

// Room for size bytes of text, which the page writes before it calls web_key or
// web_paste.
char* web_text_buffer(std::uint32_t size) {
  page_text.resize(size);
  return page_text.data();
}

// A keydown (down 1) or keyup event; its code is the first code_length bytes of the
// text buffer. Returns 1 when the browser keeps the key, 0 when the page is to
// prevent the browser's action.
int web_key(int down, int key_code, std::uint32_t code_length, std::uint32_t key_char,
            std::uint32_t modifiers) {
  BrowserKey key;
  key.down = down != 0;
  key.key_code = static_cast<std::uint16_t>(key_code);
  key.code = std::string_view(page_text).substr(0, code_length);
  key.key_char = static_cast<char32_t>(key_char);
  key.modifiers = modifiers;
  return process_console->key_event(key) ? 1 : 0;
}

// The page's room for the console's window changed: columns by rows cells.
void web_resize(int columns, int rows) {
  process_console->resize(static_cast<std::int16_t>(columns), static_cast<std::int16_t>(rows));
}

// Pasted text: the first length bytes of the text buffer, UTF-8.
void web_paste(std::uint32_t length) {
  process_console->paste(std::string_view(page_text).substr(0, length));
}
}
