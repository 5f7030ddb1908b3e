#pragma once
// The identity kit's real-name registration page: a small HTTP server on a loopback address,
// run on a thread of its own while a registration is pending. GET <path>?token=T shows a form
// for a name and an 18-character resident ID number; POST <path> (a urlencoded form with
// token, name, idNumber) checks the number's check character and birth date and hands the
// result to the kit. One token per pending registration; a token is spent by its success.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kits/compliance/ResidentId.h"

namespace httplib {
class Server;
}

namespace kits {

class RealNamePage {
 public:
  // Called on the server's thread for a well-formed form; returns false with why when the token
  // is unknown or the verification cannot be stored.
  // english: the page speaks English, and so should why.
  using Verify = std::function<bool(const std::string& token, const BirthDate& birth, bool english, std::string& why)>;

  RealNamePage(std::string host, int port, std::string path, Verify verify);
  ~RealNamePage();
  RealNamePage(const RealNamePage&) = delete;
  RealNamePage& operator=(const RealNamePage&) = delete;

  // Binds (port 0: a free one) and serves; false (logged) when the address cannot be bound.
  bool Start();
  // Stops serving and waits for the thread; harmless when not running.
  void Stop();
  bool running() const { return running_; }
  int port() const { return port_; }
  // The page's address for token ("" in a browser, where the form is the game's own).
  std::string Url(const std::string& token) const;
  // In a browser (no page can be served): opens the game's own form for token (RealNameForm),
  // checked and verified as the page is. Elsewhere nothing: the page is the form.
  void ShowForm(const std::string& token);

  // Why a filled form is refused (the player's words, in English or Chinese), or "" with the
  // birth date it gives.
  static std::string CheckForm(const std::string& name, const std::string& idNumber, bool english, BirthDate& birth);

  // "en" or "zh-Hans"; safe while the page serves.
  void SetLanguage(const std::string& language) { english_ = language != "zh-Hans"; }
  bool english() const { return english_; }

  // What the page, and the game's own form, say in one language.
  struct Texts {
    const char* lang;
    const char* title;
    const char* intro;
    const char* name;
    const char* number;
    const char* submit;
    const char* done;
    const char* back;
    const char* doneLine;  // done and back as one line, for the form's note
    const char* notSaved;  // the kit refused without saying why
    const char* badName;
    const char* badNumber;
  };
  static const Texts& TextsIn(bool english);
  // An address with its token cut to its first characters, for logs.
  static std::string Masked(const std::string& url);

 private:
  std::string host_;
  int port_;
  std::string path_;
  Verify verify_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  bool running_ = false;
  std::atomic<bool> english_{false};
};

}  // namespace kits
