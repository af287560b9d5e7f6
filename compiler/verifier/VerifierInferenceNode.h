// The inference-node kind of the type-inference verifier that adds nothing to
// the node: its construction is the node's.
#pragma once

#include "compiler/verifier/InferenceNode.h"

namespace qjit::u {

class VerifierInferenceNode final : public InferenceNode {
 public:
  using InferenceNode::InferenceNode;
  const char* recordKind() const override { return "VerifierInferenceNode"; }
};

}  // namespace qjit::u
