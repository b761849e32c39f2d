# The product's version, defined once here from the project version of the top
# CMakeLists.txt and the build number (MIREL_BUILD_NUMBER, set by the environment that
# builds a release; empty: a developer build, build 0). A Windows version resource holds
# each part in 16 bits, so the build number must fit.
#
#   MIREL_VERSION          "X.Y.Z.B", the one version text: what the three programs'
#                          --version and the window show, the package and the metainfo say
#   MIREL_PRODUCT_VERSION  "X.Y.Z+B", the form stamped into the programs, which read the
#                          version and the build number back from it
#   MIREL_BUILD_NUMBER_VALUE  B
set(MIREL_BUILD_NUMBER_VALUE "${MIREL_BUILD_NUMBER}")
if(MIREL_BUILD_NUMBER_VALUE STREQUAL "")
  set(MIREL_BUILD_NUMBER_VALUE 0)
endif()
if(NOT MIREL_BUILD_NUMBER_VALUE MATCHES "^[0-9]+$" OR MIREL_BUILD_NUMBER_VALUE GREATER 65535)
  message(FATAL_ERROR "MIREL_BUILD_NUMBER must be a whole number from 0 to 65535, not '${MIREL_BUILD_NUMBER}'")
endif()
math(EXPR MIREL_BUILD_NUMBER_VALUE "${MIREL_BUILD_NUMBER_VALUE}")  # no leading zeros
set(MIREL_PRODUCT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}+${MIREL_BUILD_NUMBER_VALUE}")
set(MIREL_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${MIREL_BUILD_NUMBER_VALUE}")
