#!/usr/bin/env python3
"""Writes tiny stand-ins for the local embedding and reranking models, for the tests of the ONNX runner.

Usage: make_test_text_models.py <output folder> <corpus text> <spm_train program>

Every file stays well under 1 MB and the same inputs always give the same files (fixed seed, one training
thread). The folders follow the model cache layout:
  multilingual-e5-small/      model.onnx: "last_hidden_state" = rows of a random vocab x 384 table gathered by
                              "input_ids" (padding rows included, so that pooling must mask them);
                              embedding_table.f32: that table, raw little-endian floats
  bge-reranker-v2-m3/         model.onnx: "logits" [batch, 1] = sum over unmasked positions of a random weight
                              per token id, plus the sum of "token_type_ids" (which must be given, as zeros);
                              rerank_weights.f32: those weights, raw
  reranker-without-token-types/, reranker-misnamed-output/ (output "scores"): the same sum, other graphs
Each folder also holds sentencepiece.bpe.model, a few hundred pieces trained on the corpus.
"""
import os
import shutil
import subprocess
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

SEED = 20240611
SPM_VOCAB = 300
VOCAB = SPM_VOCAB + 1  # token ids are SentencePiece ids + 1 behind the four specials
WIDTH = 384
OPSET = 13


def train_tokenizer(corpus, spm_train, out):
    # The trained model records its own path prefix: a fixed one keeps the files identical between runs.
    prefix = os.path.join(out, "spm-training")
    subprocess.run([spm_train, f"--input={corpus}", f"--model_prefix={prefix}", f"--vocab_size={SPM_VOCAB}",
                    "--model_type=unigram", "--character_coverage=1.0", "--num_threads=1",
                    "--shuffle_input_sentence=false", "--hard_vocab_limit=false", "--minloglevel=2"],
                   check=True, stdout=subprocess.DEVNULL)
    return prefix + ".model"


def int_inputs(names):
    return [helper.make_tensor_value_info(n, TensorProto.INT64, ["batch", "sequence"]) for n in names]


def save(graph, path):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="orlix-tests")
    onnx.checker.check_model(model)
    onnx.save(model, path)


def embedder_graph(table):
    nodes = [
        helper.make_node("Gather", ["table", "input_ids"], ["rows"]),
        # The mask takes part only as "+ 0 x mask", so that the graph declares and reads it without hiding
        # padding rows from the pooling under test.
        helper.make_node("Cast", ["attention_mask"], ["mask_f"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["mask_f", "axis2"], ["mask_3d"]),
        helper.make_node("Mul", ["mask_3d", "zero"], ["no_change"]),
        helper.make_node("Add", ["rows", "no_change"], ["last_hidden_state"]),
    ]
    initializers = [numpy_helper.from_array(table, "table"),
                    numpy_helper.from_array(np.array([2], dtype=np.int64), "axis2"),
                    numpy_helper.from_array(np.array(0.0, dtype=np.float32), "zero")]
    outputs = [helper.make_tensor_value_info("last_hidden_state", TensorProto.FLOAT, ["batch", "sequence", WIDTH])]
    return helper.make_graph(nodes, "embedder", int_inputs(["input_ids", "attention_mask", "token_type_ids"]),
                             outputs, initializers)


def reranker_graph(weights, with_token_types, output_name):
    nodes = [
        helper.make_node("Gather", ["weights", "input_ids"], ["per_token"]),
        helper.make_node("Cast", ["attention_mask"], ["mask_f"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["per_token", "mask_f"], ["masked"]),
        helper.make_node("ReduceSum", ["masked", "axis1"], ["sum" if with_token_types else output_name], keepdims=1),
    ]
    inputs = ["input_ids", "attention_mask"]
    if with_token_types:
        inputs.append("token_type_ids")
        nodes += [
            helper.make_node("Cast", ["token_type_ids"], ["types_f"], to=TensorProto.FLOAT),
            helper.make_node("ReduceSum", ["types_f", "axis1"], ["types_sum"], keepdims=1),
            helper.make_node("Add", ["sum", "types_sum"], [output_name]),
        ]
    initializers = [numpy_helper.from_array(weights, "weights"),
                    numpy_helper.from_array(np.array([1], dtype=np.int64), "axis1")]
    outputs = [helper.make_tensor_value_info(output_name, TensorProto.FLOAT, ["batch", 1])]
    return helper.make_graph(nodes, "reranker", int_inputs(inputs), outputs, initializers)


def main():
    out, corpus, spm_train = sys.argv[1:4]
    rng = np.random.RandomState(SEED)
    table = rng.standard_normal((VOCAB, WIDTH)).astype(np.float32)
    weights = rng.standard_normal((VOCAB,)).astype(np.float32)

    os.makedirs(out, exist_ok=True)
    tokenizer = train_tokenizer(corpus, spm_train, out)
    folders = {
        "multilingual-e5-small": lambda: embedder_graph(table),
        "bge-reranker-v2-m3": lambda: reranker_graph(weights, True, "logits"),
        "reranker-without-token-types": lambda: reranker_graph(weights, False, "logits"),
        "reranker-misnamed-output": lambda: reranker_graph(weights, False, "scores"),
    }
    for folder, graph in folders.items():
        path = os.path.join(out, folder)
        os.makedirs(path, exist_ok=True)
        save(graph(), os.path.join(path, "model.onnx"))
        shutil.copyfile(tokenizer, os.path.join(path, "sentencepiece.bpe.model"))
    for leftover in (tokenizer, tokenizer[:-len(".model")] + ".vocab"):
        os.remove(leftover)
    table.astype("<f4").tofile(os.path.join(out, "multilingual-e5-small", "embedding_table.f32"))
    weights.astype("<f4").tofile(os.path.join(out, "bge-reranker-v2-m3", "rerank_weights.f32"))


if __name__ == "__main__":
    main()
