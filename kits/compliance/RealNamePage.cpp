#include "kits/compliance/RealNamePage.h"

#ifndef __EMSCRIPTEN__
#include <httplib.h>
#endif

#include <chrono>

#include "engine/core/Debug.h"
#include "kits/compliance/RealNameForm.h"

namespace kits {
namespace {

// Replaces character by character in one pass, so the ampersand of a replacement is not escaped
// again. Quotes are covered because Page puts values inside quoted attributes; UTF-8 bytes pass
// through unchanged.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

using PageTexts = RealNamePage::Texts;

const PageTexts kChinese{"zh-Hans",
                         "实名认证",
                         "根据国家相关规定，游戏用户需要进行实名认证。",
                         "姓名",
                         "身份证号",
                         "提交",
                         "实名认证成功",
                         "请返回游戏。",
                         "实名认证成功，请返回游戏。",
                         "认证信息未能保存，请稍后再试",
                         "请填写真实姓名",
                         "身份证号码无效，请检查后重新填写"};
const PageTexts kEnglish{"en",
                         "Real-name registration",
                         "Players must register with their real name and resident ID number before they play.",
                         "Full name",
                         "Resident ID number",
                         "Submit",
                         "Registration complete",
                         "Please go back to the game.",
                         "Registration complete. Please go back to the game.",
                         "The verification could not be saved. Please try again later.",
                         "Please enter your real name.",
                         "This resident ID number is not valid. Please check it and try again."};

std::string Head(const PageTexts& t) {
  return std::string("<!DOCTYPE html><html lang=\"") + t.lang +
         "\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         t.title +
         "</title><style>body{font-family:sans-serif;max-width:28em;margin:2em auto;padding:0 1em;"
         "color:#332a55}input{display:block;width:100%;font-size:1.1em;margin:.3em 0 1em;padding:.4em}"
         "button{font-size:1.1em;padding:.5em 2em}.note{color:#b0303a}</style></head><body>";
}

std::string Page(const PageTexts& t, const std::string& path, const std::string& token, const std::string& note) {
  std::string html = Head(t) + "<h1>" + t.title + "</h1><p>" + t.intro + "</p>";
  if (!note.empty()) html += "<p class=\"note\">" + Escape(note) + "</p>";
  html += "<form method=\"post\" action=\"" + Escape(path) +
          "\">"
          "<input type=\"hidden\" name=\"token\" value=\"" +
          Escape(token) + "\"><label>" + t.name + "<input name=\"name\" maxlength=\"32\" required></label><label>" +
          t.number + "<input name=\"idNumber\" maxlength=\"18\" minlength=\"18\" required></label>" +
          "<button type=\"submit\">" + t.submit + "</button></form></body></html>";
  return html;
}

bool NameLooksReal(const std::string& name) {
  // The limit counts bytes: 32 characters of three UTF-8 bytes each fill the 96, in step with the
  // form's maxlength.
  if (name.empty() || name.size() > 96) return false;
  // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative,
  // compare below 0x20 and get a Chinese name refused.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  return name.find_first_not_of(' ') != std::string::npos;
}

}  // namespace

const RealNamePage::Texts& RealNamePage::TextsIn(bool english) { return english ? kEnglish : kChinese; }

std::string RealNamePage::CheckForm(const std::string& name, const std::string& idNumber, bool english,
                                    BirthDate& birth) {
  const PageTexts& t = english ? kEnglish : kChinese;
  if (!NameLooksReal(name)) return t.badName;
  std::optional<BirthDate> parsed = ResidentId::Parse(idNumber);
  if (!parsed) return t.badNumber;
  birth = *parsed;
  return {};
}

std::string RealNamePage::Masked(const std::string& url) {
  const std::size_t at = url.find("token=");
  if (at == std::string::npos) return url;
  const std::size_t from = at + 6, keep = 4;
  if (url.size() <= from + keep) return url;
  return url.substr(0, from + keep) + "...";
}

void RealNamePage::ShowForm(const std::string& token) {
#ifdef __EMSCRIPTEN__
  RealNameForm::Open(token, verify_, english_);
#else
  (void)token;
#endif
}

}  // namespace kits

#ifndef __EMSCRIPTEN__
namespace kits {

RealNamePage::RealNamePage(std::string host, int port, std::string path, Verify verify)
    : host_(std::move(host)), port_(port), path_(std::move(path)), verify_(std::move(verify)) {}

// Destroying a joinable std::thread terminates the process, and the handlers use this object, so
// the server has to be down first.
RealNamePage::~RealNamePage() { Stop(); }

// When constructed with port 0, the address is usable only after Start has stored the bound port.
std::string RealNamePage::Url(const std::string& token) const {
  return "http://" + host_ + ":" + std::to_string(port_) + path_ + "?token=" + token;
}

bool RealNamePage::Start() {
  if (running_) return true;
  server_ = std::make_unique<httplib::Server>();
  // One request per connection: a browser's idle keep-alive would hold Stop (on the game's
  // main thread) for the whole keep-alive time-out.
  server_->set_keep_alive_max_count(1);
  server_->set_keep_alive_timeout(1);
  server_->Get(path_, [this](const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.get_param_value("token");
    res.set_content(Page(english_ ? kEnglish : kChinese, path_, token, ""), "text/html; charset=utf-8");
  });
  server_->Post(path_, [this](const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.get_param_value("token");
    const std::string name = req.get_param_value("name");
    std::string number = req.get_param_value("idNumber");
    const bool english = english_;
    const PageTexts& t = english ? kEnglish : kChinese;
    std::string why;
    std::optional<BirthDate> birth;
    if (!NameLooksReal(name)) why = t.badName;
    else if (!(birth = ResidentId::Parse(number))) why = t.badNumber;
    else if (!verify_(token, *birth, english, why)) {
    } else {
      res.set_content(Head(t) + "<h1>" + t.done + "</h1><p>" + t.back + "</p></body></html>",
                      "text/html; charset=utf-8");
      return;
    }
    res.status = 400;
    res.set_content(Page(t, path_, token, why), "text/html; charset=utf-8");
  });
  if (port_ == 0) {
    port_ = server_->bind_to_any_port(host_);
    if (port_ <= 0) port_ = 0;
  } else if (!server_->bind_to_port(host_, port_)) {
    port_ = 0;
  }
  if (port_ == 0) {
    pel::Debug::LogError("[ComplianceKit] the real-name page cannot listen on " + host_);
    server_.reset();
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() does nothing until the server says it runs.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  running_ = true;
  pel::Debug::Log("[ComplianceKit] the real-name page is served at http://" + host_ + ":" + std::to_string(port_) +
                  path_);
  return true;
}

void RealNamePage::Stop() {
  if (!server_) return;
  // Gives a server that is still starting up to 1000 waits of 1 ms; otherwise the join could wait
  // on a listener that missed its stop.
  for (int i = 0; i < 1000 && thread_.joinable() && !server_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
  if (thread_.joinable()) thread_.join();
  // Only after the join, because until then the thread is inside this server's listen call. An
  // empty server_ makes a second Stop return at once.
  server_.reset();
  if (running_) pel::Debug::Log("[ComplianceKit] the real-name page is closed");
  running_ = false;
}

}  // namespace kits
#else
// A page cannot listen on a port: in the browser the registration form is the game's own
// (RealNameForm, opened by ShowForm).
namespace httplib {
class Server {};
}  // namespace httplib

namespace kits {

RealNamePage::RealNamePage(std::string host, int port, std::string path, Verify verify)
    : host_(std::move(host)), port_(port), path_(std::move(path)), verify_(std::move(verify)) {}

RealNamePage::~RealNamePage() = default;

std::string RealNamePage::Url(const std::string&) const { return {}; }

bool RealNamePage::Start() {
  running_ = true;
  pel::Debug::Log("[ComplianceKit] in a browser the real-name form is drawn by the game");
  return true;
}

void RealNamePage::Stop() {}

}  // namespace kits
#endif  // __EMSCRIPTEN__
