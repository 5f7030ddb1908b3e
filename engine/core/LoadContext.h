#pragma once
// State of one resource load: where in the file we are (for error messages), the ids of the
// objects read so far, and the references waiting for them. Errors are logged as
//   [Resource] <path>.json at /objects/0/components/1/speed: expected a number, got a string
// and the load carries on without the failing piece.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pel {

using Json = nlohmann::json;
class GameObject;

class LoadContext {
 public:
  explicit LoadContext(std::string resourcePath);

  const std::string& resource() const { return resource_; }
  void Push(std::string_view key);
  void Push(std::size_t index);
  void Pop();
  std::string Where() const;

  void Error(std::string_view reason);
  void Warning(std::string_view reason);
  int errorCount() const { return errors_; }
  int warningCount() const { return warnings_; }

  // Ids name objects inside one file ("id": "door"); references to them are written "#door".
  void RegisterId(const std::string& id, GameObject* object);
  using Binder = std::function<bool(GameObject* target, std::string& whyNot)>;
  void DeferReference(std::string id, Binder bind);
  // Binds every deferred reference; an unknown id or a failed bind is an error at its place.
  void ResolveReferences();

 private:
  struct Pending {
    std::string id;
    std::string where;
    Binder bind;
  };
  std::string resource_;
  std::vector<std::string> path_;
  std::unordered_map<std::string, GameObject*> ids_;
  std::vector<Pending> pending_;
  int errors_ = 0;
  int warnings_ = 0;
};

// Read access to JSON values for code that must not include the full JSON header.
namespace json {
bool IsNull(const Json& j);
bool IsArray(const Json& j);
bool IsObject(const Json& j);
std::size_t Size(const Json& j);
const Json& At(const Json& j, std::size_t index);
const Json* Find(const Json& j, std::string_view key);
void ForEachMember(const Json& j, const std::function<void(const std::string&, const Json&)>& fn);
std::string TypeName(const Json& j);
// Reads a scalar; on a type mismatch reports at the current place and leaves out unchanged.
bool Read(const Json& j, bool& out, LoadContext& ctx);
bool Read(const Json& j, int& out, LoadContext& ctx);
bool Read(const Json& j, long long& out, LoadContext& ctx);
bool Read(const Json& j, float& out, LoadContext& ctx);
bool Read(const Json& j, double& out, LoadContext& ctx);
bool Read(const Json& j, std::string& out, LoadContext& ctx);
}  // namespace json

}  // namespace pel
