#include "shell/app_context_builder.hpp"

namespace qn::shell {

AppContext build_app_context() {
  AppContext context;
  context.product_name = "Quillon 安装助手";
  context.version = std::string(k_app_version);
  context.identifier = std::string(k_app_identifier);
  context.windows.push_back(WindowConfig{
      .label = std::string(k_main_window),
      .title = "Quillon 安装助手",
      .width = 940,
      .height = 620,
      .min_width = 720,
      .min_height = 540,
      .center = true,
      .visible = false,
  });
  return context;
}

}  // namespace qn::shell
